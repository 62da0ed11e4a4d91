/*
 * Runs shell commands for the tests and collects their output and exit code. RunCli puts the
 * program's path before the arguments and hands over to RunShell, which uses popen and sends
 * standard error to a scratch file so that the two streams stay apart. RunCliWithin forks by
 * itself, because the alarm has to be set in the child before the program starts, and it merges
 * both streams into one pipe.
 */
#include "cli_runner.h"

#include "support/temp_dir.h"

#include <cerrno>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace ardunel::test {

CliResult RunCli(const std::string& directory, const std::string& arguments,
                 const std::string& input) {
    return RunShell(directory, "'" ARDUNEL_CLI_PATH "' " + arguments, input);
}

CliResult RunShell(const std::string& directory, const std::string& shellCommand,
                   const std::string& input) {
    // The scratch files live outside `directory`, so the command does not find them among its own
    // files.
    TempDir scratch;
    std::string inputPath = scratch.Write("input.txt", input);
    std::string errorPath = scratch.File("stderr.txt");
    std::string command =
        "cd '" + directory + "' && " + shellCommand + " <'" + inputPath + "' 2>'" + errorPath + "'";
    CliResult result;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return result;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        result.out.append(buffer, n);
    // pclose waits for the command to end, so the error file is complete when it is read next.
    int status = pclose(pipe);
    result.err = ReadFileText(errorPath);
    result.output = result.out + result.err;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

CliResult RunCliWithin(unsigned seconds, const std::string& directory,
                       const std::string& arguments) {
    // The shell becomes the program, which keeps the alarm across the exec.
    std::string command =
        "cd '" + directory + "' && exec '" ARDUNEL_CLI_PATH "' " + arguments + " </dev/null 2>&1";
    CliResult result;
    int output[2];
    if (pipe(output) != 0)
        return result;
    pid_t child = fork();
    if (child == 0) {
        dup2(output[1], STDOUT_FILENO);
        close(output[0]);
        close(output[1]);
        alarm(seconds);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl fails; _exit skips the exit handlers and buffered output copied
        // from the parent.
        _exit(127);
    }
    // While the parent holds a write end, read would never report the end of the output.
    close(output[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(output[0], buffer, sizeof buffer)) != 0) {
        if (n > 0)
            result.output.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(output[0]);
    int status = 0;
    // If fork failed, child is -1 and the exit code keeps its initial -1.
    if (child > 0 && waitpid(child, &status, 0) == child)
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ardunel::test
