#pragma once

#include "cli/command_help.h"

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace ardunel::docs {

// What a value of an option or a positional argument is, for completion: a file, a directory,
// one of a few words, or anything.
enum class ValueKind { None, File, Directory, Choice, Text };

struct OptionDescription {
    std::vector<std::string> names; // "-v", "--verbose"; the positional's name for a positional
    std::string valueName;          // FILE, DIR, N, ...; empty for a flag
    ValueKind kind = ValueKind::None;
    std::vector<std::string> choices; // the words of a Choice
    std::string help;
    bool required = false;
};

struct CommandDescription {
    std::string name;
    std::string summary;
    std::vector<OptionDescription> options;
    std::vector<OptionDescription> positionals; // in their order on the command line
    CommandHelp help;
};

// The command line as the documents show it: the program's own options, then each subcommand.
struct ProgramDescription {
    std::string name;
    std::string summary;
    std::vector<OptionDescription> options;
    std::vector<CommandDescription> commands;
    CommandHelp help;
};

// Reads everything off `app` and the help of its subcommands.
ProgramDescription DescribeCommandLine(const CLI::App& app);

} // namespace ardunel::docs
