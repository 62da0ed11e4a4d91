/*
 * Entry point of ardunel-cli: it parses the command line and hands control to one command, or to
 * the interactive console when no subcommand is given. A version request is answered before CLI11
 * sees the arguments. After a successful parse, ResolveAnswers runs on the filled options, and the
 * chosen subcommand is compared with the pointers BuildCommandLine returned. The result of the
 * command that ran becomes the exit code of the process.
 */
#include "actions/action_loop.h"
#include "actions/context.h"
#include "base/paths.h"
#include "base/version.h"
#include "cli/command_line.h"
#include "cli/command_run.h"
#include "cli/console_user_interface.h"
#include "cli/convert_texture_command.h"
#include "cli/did_you_mean.h"
#include "cli/dump_command.h"
#include "cli/exit_codes.h"
#include "cli/extract_command.h"
#include "cli/import_command.h"
#include "cli/model_dump_command.h"
#include "cli/pages_command.h"
#include "cli/pid_dump_command.h"
#include "cli/resave_command.h"
#include "cli/restore_command.h"
#include "cli/stats_command.h"
#include "cli/update_swp_command.h"
#include "cli/verify_command.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

using namespace ardunel;

// Drives the same kind of AppContext from standard input and output, with support lists looked for
// beside the executable and in ARDUNEL_DATA_DIR.
int RunConsole() {
    ConsoleUserInterface ui(stdin, stdout);
    AppContext ctx(ui);
    StartupOptions options;
    options.supportListDirectories = {ExecutableDirectory(), ARDUNEL_DATA_DIR};
    return RunArdunel(ctx, StandardActions(), options);
}

// --version anywhere before "--" answers at once, whatever else the command line holds: a
// subcommand's missing arguments must not hide the version.
bool AsksForVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        // What follows "--" is positional, so in `dump -- --version` the last word is a file name
        // and not a request.
        if (std::strcmp(argv[i], "--") == 0)
            return false;
        if (std::strcmp(argv[i], "--version") == 0)
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (AsksForVersion(argc, argv)) {
        std::printf("%s\n", kVersionLine);
        return kExitOk;
    }
    CommandLineOptions options;
    CommandLine commandLine = BuildCommandLine(options);
    CLI::App& app = *commandLine.app;
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // CLI11 throws for a help request as well as for errors. exit() prints the fitting text
        // and gives 0 for help; its various error codes are all folded into kExitUsage.
        int code = app.exit(error);
        for (const std::string& hint : DidYouMean(app))
            std::fprintf(stderr, "%s\n", hint.c_str());
        return code == 0 ? kExitOk : kExitUsage;
    }
    ResolveAnswers(options);
    const CommonOptions& common = options.common;
    const Subcommands& commands = commandLine.commands;

    if (app.get_subcommands().empty())
        return RunConsole();
    CLI::App* chosen = app.get_subcommands().front();
    // A null stream is passed unless --verbose was given.
    Diagnostics diagnostics(common.verbose ? stderr : nullptr);
    // The order of the three dump tests matters: model files and .pid files are picked out by
    // their endings first, and whatever is left goes to RunDumpCommand as geometry.
    if (chosen == commands.dump && IsModelDumpFile(options.dump.path))
        return RunModelDump(common, options.dump);
    if (chosen == commands.dump && EndsWithIgnoringCase(options.dump.path, ".pid"))
        return RunPidDump(options.dump, stdout, stderr);
    if (chosen == commands.dump)
        return RunDumpCommand(options.dump, diagnostics, stdout, stderr);
    if (chosen == commands.convert)
        return RunConvertTextureCommand(common, options.convert, stdout, stderr);
    if (chosen == commands.resave)
        return RunResaveCommand(options.resave, diagnostics, stderr);
    if (chosen == commands.extract)
        return RunExtractCommand(common, options.extract);
    if (chosen == commands.verify)
        return RunVerifyCommand(common, options.verify);
    if (chosen == commands.updateSwp)
        return RunUpdateSwpCommand(common, options.updateSwp);
    if (chosen == commands.import)
        return RunImportCommand(common, options.import);
    if (chosen == commands.restore)
        return RunRestoreCommand(common, options.restore);
    if (chosen == commands.pages)
        return RunPagesCommand(common, options.pages);
    if (chosen == commands.stats)
        return RunStatsCommand(common, options.stats);
    // Every subcommand is handled above.
    return kExitUsage;
}
