#pragma once

#include "command_line_description.h"

#include <string>

namespace ardunel::docs {

// The manual page ardunel-cli(1) in roff: every subcommand with its arguments, every option with
// its help, each subcommand's examples and exit codes, and the program's exit codes.
std::string CommandLineManPage(const ProgramDescription& program);

// The manual page ardunel(1) of the desktop program: what it does, its options and the files it
// reads and writes. `dataDirectory` is where the installed support lists lie.
std::string DesktopManPage(const std::string& dataDirectory);

} // namespace ardunel::docs
