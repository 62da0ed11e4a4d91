#include "cli_runner.h"

#include "support/temp_dir.h"

#include <cstdio>
#include <sys/wait.h>

namespace ardunel::test {

CliResult RunCli(const std::string& directory, const std::string& arguments,
                 const std::string& input) {
    TempDir scratch;
    std::string inputPath = scratch.Write("input.txt", input);
    std::string command = "cd '" + directory + "' && '" ARDUNEL_CLI_PATH "' " + arguments + " <'" +
                          inputPath + "' 2>&1";
    CliResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.output.append(buffer, n);
    int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ardunel::test
