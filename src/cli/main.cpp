#include "app/action_loop.h"
#include "app/context.h"
#include "app/paths.h"
#include "cli/console_user_interface.h"
#include "cli/exit_codes.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

using namespace ardunel;

// The directory of the running executable, for the support lists installed beside it.
std::string ExecutableDirectory() {
    std::string buffer(4096, '\0');
    ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (length <= 0)
        return {};
    buffer.resize(static_cast<size_t>(length));
    return SplitPath(buffer).first;
}

int RunConsole() {
    ConsoleUserInterface ui(stdin, stdout);
    AppContext ctx(ui);
    StartupOptions options;
    options.supportListDirectories = {ExecutableDirectory(), ARDUNEL_DATA_DIR};
    return RunArdunel(ctx, StandardActions(), options);
}

int NotAvailableYet(const char* subcommand) {
    std::fprintf(stderr, "ardunel-cli %s: not available yet in this version\n", subcommand);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Ardunel: import models into Kestrune levels, add their textures, verify levels "
                 "and extract models.\nWithout a subcommand it runs the interactive text console.",
                 "ardunel-cli"};
    app.require_subcommand(0, 1);
    bool verbose = false;
    app.add_flag("-v,--verbose", verbose,
                 "Print the file readers' progress lines on standard error");

    auto* verify = app.add_subcommand("verify", "Verify a level and print the report");
    auto* import =
        app.add_subcommand("import", "Import a model file (or its directory) into a level");
    auto* updateSwp =
        app.add_subcommand("update-swp", "Add the textures a level lacks to its texture store");
    auto* extract = app.add_subcommand("extract", "Extract a placed model into a geometry file");
    auto* dump =
        app.add_subcommand("dump", "Show a geometry, model or texture directory file as read");
    auto* resave = app.add_subcommand("resave", "Load a geometry file and write it back");
    for (auto* sub : {verify, import, updateSwp, extract, dump, resave}) {
        sub->allow_extras();
    }

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        int code = app.exit(error);
        return code == 0 ? 0 : kExitUsage;
    }

    if (app.get_subcommands().empty())
        return RunConsole();
    const std::string name = app.get_subcommands().front()->get_name();
    return NotAvailableYet(name.c_str());
}
