#pragma once

#include "actions/context.h"
#include "actions/save_policy.h"
#include "cli/command_options.h"
#include "ui/scripted_user_interface.h"
#include "verify/level_figures.h"

#include <functional>
#include <optional>
#include <string>

namespace ardunel {

// The program-wide state of one subcommand run: the questions are answered from flags by a
// scripted user interface, the message log goes to standard output exactly as to a log file
// (unless the JSON report goes there instead), notices, the readers' progress lines and the
// summary go to standard error, and the user's settings file is left alone (everything a
// subcommand needs comes from its arguments).
class CommandRun {
public:
    // `action` names the subcommand in its report.
    CommandRun(const CommonOptions& common, std::string action);
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;

    ScriptedUserInterface& Ui() { return ui_; }
    AppContext& Context() { return ctx_; }

    // The save policy of the common flags (--dry-run, --strict), with the answer to the save
    // question when --yes or --no gave one.
    SavePolicy Policy(const std::optional<bool>& save) const;

    // Loads the support lists from the usual places.
    void LoadSupportLists();

    // The exit code for questions nobody answered: the first is quoted on standard error with the
    // flag that answers it (`flagFor` names it from the question's title and text); the ones
    // after it were refused because of it. 0 when every question was answered.
    int ReportUnanswered(
        const std::function<std::string(const ScriptedUserInterface::Question&)>& flagFor);

    // The level the run works on, for its report.
    void SetLevel(const LevelFiles& level) { level_ = level; }

    // Finds the level's files and makes them the run's level. A level that cannot be found ends
    // the run: the locator's notice becomes the ERROR LEVEL-NOT-FOUND of the log and the run's
    // failure is "level not found".
    std::optional<LevelFiles> LocateLevel(const std::string& scenePath, bool forWriting);

    // What made the run fail, in a few words ("no instance named Nobody"): the summary and the
    // report say "failed: " and it before the outcome.
    void SetFailure(std::string failure) { failure_ = std::move(failure); }

    // The least severity that fails the run: --fail-on's, else WARNING with --strict, else ERROR.
    Severity FailsAt() const;
    // Whether the counted problems fail the run: one of FailsAt() or worse.
    bool ProblemsFail() const;

    // Ends the run: writes the JSON report where it was asked for, with the level's figures
    // (`figures`, or read from the level's files as they are now), then the one-line summary
    // ("2 errors, 1 warning, level saved") on standard error. Returns the exit code, which is
    // kExitFailed instead of 0 when the report file could not be written.
    int Finish(int exitCode, const std::string& outcome,
               const std::optional<LevelFigures>& figures = std::nullopt);

private:
    static void PrintNotice(const ScriptedUserInterface::Question& notice);

    const CommonOptions& common_;
    std::string action_;
    ScriptedUserInterface ui_;
    AppContext ctx_{ui_};
    std::optional<LevelFiles> level_;
    std::string failure_;
    // While set, notices wait in `heldNotices_` instead of going to standard error.
    bool holdNotices_ = false;
    std::vector<ScriptedUserInterface::Question> heldNotices_;
};

// The directory of the running executable, with its separator.
std::string ExecutableDirectory();

} // namespace ardunel
