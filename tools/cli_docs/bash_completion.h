#pragma once

#include "command_line_description.h"

#include <string>

namespace ardunel::docs {

// A bash completion script for the program: subcommands, the options of each (with the
// program's own), and files, directories or words for the values and positional arguments.
// It needs nothing but bash; sourcing it defines _ardunel_cli and binds it to the program.
std::string BashCompletion(const ProgramDescription& program);

} // namespace ardunel::docs
