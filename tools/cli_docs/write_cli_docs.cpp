// Writes the completion scripts and manual pages of the programs from ardunel-cli's own command
// line, at build time:
//   write_cli_docs OUT_DIR
// makes OUT_DIR/ardunel-cli.bash, OUT_DIR/_ardunel-cli, OUT_DIR/ardunel-cli.1 and
// OUT_DIR/ardunel.1. It fails, and with it the build, when a file cannot be written or a
// subcommand lacks the examples or exit codes its help must end with.
#include "bash_completion.h"
#include "cli/command_line.h"
#include "command_line_description.h"
#include "man_pages.h"
#include "zsh_completion.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace ardunel;

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << text;
    file.close();
    if (file)
        return true;
    std::fprintf(stderr, "write_cli_docs: cannot write %s\n", path.c_str());
    return false;
}

// Every subcommand's help ends with examples and exit codes; the manual shows them too.
bool Complete(const docs::ProgramDescription& program) {
    bool complete = true;
    for (const docs::CommandDescription& command : program.commands)
        if (command.help.examples.empty() || command.help.exitCodes.empty()) {
            std::fprintf(stderr,
                         "write_cli_docs: subcommand %s has no examples or exit codes; add them "
                         "to src/cli/command_help.cpp\n",
                         command.name.c_str());
            complete = false;
        }
    return complete;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_cli_docs OUT_DIR\n");
        return 2;
    }
    const std::string directory = std::string(argv[1]) + "/";
    CommandLineOptions options;
    CommandLine commandLine = BuildCommandLine(options);
    const docs::ProgramDescription program = docs::DescribeCommandLine(*commandLine.app);
    if (!Complete(program))
        return 1;
    bool written = WriteText(directory + "ardunel-cli.bash", docs::BashCompletion(program)) &&
                   WriteText(directory + "_ardunel-cli", docs::ZshCompletion(program)) &&
                   WriteText(directory + "ardunel-cli.1", docs::CommandLineManPage(program)) &&
                   WriteText(directory + "ardunel.1", docs::DesktopManPage(ARDUNEL_DATA_DIR));
    return written ? 0 : 1;
}
