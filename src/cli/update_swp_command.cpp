/*
 * Turns the command's options into an UpdateSwpRequest, runs the update on the located level and
 * maps the outcome to an exit code. The checks after UpdateSwp stand in order of weight: lack of
 * texture space, then questions that no option answered, then the general mapping.
 */
#include "cli/update_swp_command.h"

#include "actions/update_swp_action.h"
#include "base/paths.h"
#include "cli/action_outcome_exit.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"

namespace ardunel {

int RunUpdateSwpCommand(const CommonOptions& common, const UpdateSwpOptions& options) {
    CommandRun run(common, "update-swp");
    run.LoadSupportLists();
    std::optional<LevelFiles> located = run.LocateLevel(options.scenePath, /*forWriting=*/true);
    if (!located)
        return run.Finish(kExitRefused, OutcomeText(ActionOutcome::Cancelled, kExitRefused));
    const LevelFiles& files = *located;
    // The only question is whether to go on after problems were logged; --no also stops an
    // update that has no question to ask.
    UpdateSwpRequest request;
    request.textureDirectory = MakePath(options.textureDirectory, "", "");
    request.resizeTextures = options.resizeTextures;
    request.maxColourError = options.maxColourError;
    request.policy = run.Policy(options.save);
    const ActionOutcome outcome = UpdateSwp(run.Context(), files, request);
    // Has an exit code of its own and is tested first, so it wins over an unanswered question in
    // the same run.
    if (outcome == ActionOutcome::OutOfTextureSpace)
        return run.Finish(kExitOutOfTextureSpace, OutcomeText(outcome, kExitOutOfTextureSpace));
    int unanswered = run.ReportUnanswered(
        [](const ScriptedUserInterface::Question&) { return std::string("--yes or --no"); });
    if (unanswered != kExitOk)
        return run.Finish(unanswered, OutcomeText(outcome, unanswered));
    // Applies only when an ERROR was logged as well; an unusable source without one gets no
    // failure text here. It has to come before Finish, which ends the run.
    if (outcome == ActionOutcome::SourceUnusable &&
        run.Context().problems.Count(Severity::Error) > 0)
        run.SetFailure("no texture could be added");
    const int exitCode = ExitCodeFor(outcome, run.Context());
    return run.Finish(exitCode, OutcomeText(outcome, exitCode));
}

} // namespace ardunel
