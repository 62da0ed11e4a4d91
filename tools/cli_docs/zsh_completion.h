#pragma once

#include "command_line_description.h"

#include <string>

namespace ardunel::docs {

// A zsh completion function (_ardunel-cli, for an fpath directory) for the program: subcommands
// with their summaries, the options of each with their help, and files, directories or words
// for the values and positional arguments.
std::string ZshCompletion(const ProgramDescription& program);

} // namespace ardunel::docs
