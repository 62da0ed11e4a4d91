#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// A command line worth copying, with what it does.
struct CommandExample {
    std::string_view command;
    std::string_view purpose;
};

// An exit code as a run of one subcommand (or of the whole program) gives it.
struct ExitCodeMeaning {
    int code;
    std::string_view meaning;
};

// What ends the help of a subcommand, and its section of the manual.
struct CommandHelp {
    std::vector<CommandExample> examples;
    std::vector<ExitCodeMeaning> exitCodes;
};

// The examples and exit codes of the subcommand `name`; empty for a name that is none.
CommandHelp SubcommandHelp(std::string_view name);

// The examples and exit codes of the whole program, every code with what it means.
CommandHelp ProgramHelp();

// `help` as the footer of a --help text: the examples, then the exit codes.
std::string HelpFooter(const CommandHelp& help);

} // namespace ardunel
