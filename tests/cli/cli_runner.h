#pragma once

#include <string>

namespace ardunel::test {

struct CliResult {
    int exitCode = -1;
    std::string output; // standard output and standard error together
};

// Runs ardunel-cli with `arguments` (already quoted for the shell) in `directory`, feeding it
// `input` on standard input.
CliResult RunCli(const std::string& directory, const std::string& arguments,
                 const std::string& input = "");

} // namespace ardunel::test
