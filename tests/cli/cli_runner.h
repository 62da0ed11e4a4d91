#pragma once

#include "cli/exit_codes.h"

#include <string>

namespace ardunel::test {

// The exit code of a save of a level made by test::TextureLevel: such a level has no sky, no
// terrain placement and no player, so the verification after the save logs ERROR lines.
inline constexpr int kExitSavedIncompleteLevel = kExitSavedWithErrors;

struct CliResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together
    std::string out;    // standard output alone (RunCli only)
    std::string err;    // standard error alone (RunCli only)
};

// Runs ardunel-cli with `arguments` (already quoted for the shell) in `directory`, feeding it
// `input` on standard input. `output` is standard output followed by standard error.
CliResult RunCli(const std::string& directory, const std::string& arguments,
                 const std::string& input = "");

// As RunCli, for any command of the shell (whose words are quoted already).
CliResult RunShell(const std::string& directory, const std::string& shellCommand,
                   const std::string& input = "");

// As RunCli with nothing on standard input, but an alarm ends the program after `seconds` (its
// exit code is then -1): for inputs, such as a FIFO, that could make it wait forever, so that a
// regression fails the test instead of hanging the suite.
CliResult RunCliWithin(unsigned seconds, const std::string& directory,
                       const std::string& arguments);

} // namespace ardunel::test
