/*
 * Lists the backups of a level or restores one of them, depending on the options. The options are
 * checked before the CommandRun exists; from then on each way out goes through run.Finish with a
 * short text for the result.
 */
#include "cli/restore_command.h"

#include "actions/context.h"
#include "actions/restore_action.h"
#include "cli/action_outcome_exit.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"

#include <cstdio>

namespace ardunel {

namespace {

constexpr const char* kNothingRestored = "nothing restored";
constexpr OutcomeWords kRestoreWords{"level restored", "level restored after ERROR lines",
                                     kNothingRestored};

} // namespace

int RunRestoreCommand(const CommonOptions& common, const RestoreOptions& options) {
    // True when both or neither were given: --list with a backup name compares true with true, an
    // empty command line false with false.
    if (options.list == !options.backup.empty()) {
        std::fprintf(stderr, "ardunel-cli restore: give either --list or the BACKUP to restore\n");
        return kExitUsage;
    }
    CommandRun run(common, "restore");
    AppContext& ctx = run.Context();
    std::optional<LevelFiles> located =
        run.LocateLevel(options.scenePath, /*forWriting=*/!options.list);
    if (!located)
        return run.Finish(kExitRefused, kNothingRestored);
    const LevelFiles& files = *located;
    if (options.list) {
        LogBackups(ctx, files);
        return run.Finish(kExitOk, "backups listed");
    }

    // Has to be set before RestoreBackup, which may ask questions; ReportUnanswered looks at them
    // afterwards.
    run.Ui().RefuseAfterUnscripted();
    // The option has three states: unset leaves the question open, and a set value answers it in
    // advance.
    const Answer answer =
        !options.restore ? Answer::Ask : (*options.restore ? Answer::Yes : Answer::No);
    const ActionOutcome outcome = RestoreBackup(ctx, files, options.backup, answer);
    int unanswered = run.ReportUnanswered(
        [](const ScriptedUserInterface::Question&) { return std::string("--yes or --no"); });
    // An unanswered question decides the exit code before the outcome is looked at.
    if (unanswered != kExitOk)
        return run.Finish(unanswered, kNothingRestored);
    const int exitCode = ExitCodeFor(outcome, ctx);
    return run.Finish(exitCode, OutcomeText(outcome, exitCode, kRestoreWords));
}

} // namespace ardunel
