#pragma once

#include "cli/command_options.h"
#include "cli/pages_command.h"
#include "cli/stats_command.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

namespace ardunel {

// Everything the command line can set. The app of BuildCommandLine writes into it while it
// parses, so it must outlive that app.
struct CommandLineOptions {
    CommonOptions common;
    VerifyOptions verify;
    ImportCommandOptions import;
    std::string replaceTextures; // yes|no, made import.replaceTextures by ResolveAnswers
    bool importYes = false;
    bool importNo = false;
    UpdateSwpOptions updateSwp;
    bool swpYes = false;
    bool swpNo = false;
    ExtractOptions extract;
    RestoreOptions restore;
    bool restoreYes = false;
    bool restoreNo = false;
    DumpOptions dump;
    ConvertTextureOptions convert;
    ResaveOptions resave;
    PagesOptions pages;
    StatsOptions stats;
};

// The subcommands of the app, to tell which one a parse chose.
struct Subcommands {
    CLI::App* verify = nullptr;
    CLI::App* import = nullptr;
    CLI::App* updateSwp = nullptr;
    CLI::App* extract = nullptr;
    CLI::App* restore = nullptr;
    CLI::App* dump = nullptr;
    CLI::App* convert = nullptr;
    CLI::App* resave = nullptr;
    CLI::App* pages = nullptr;
    CLI::App* stats = nullptr;
};

struct CommandLine {
    std::unique_ptr<CLI::App> app;
    Subcommands commands;
};

// The whole command line of ardunel-cli: every subcommand and option with its help, bound to
// `options`. The program parses with it; the completion scripts and the manual are written from
// it, so that none of them lists an option of its own.
CommandLine BuildCommandLine(CommandLineOptions& options);

// Turns the answers given as flags (--yes/--no, --replace-textures yes|no) into the questions'
// answers of the options, once a parse succeeded.
void ResolveAnswers(CommandLineOptions& options);

} // namespace ardunel
