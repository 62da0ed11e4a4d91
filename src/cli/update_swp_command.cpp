#include "cli/update_swp_command.h"

#include "actions/update_swp_action.h"
#include "base/paths.h"
#include "cli/command_run.h"
#include "cli/exit_codes.h"
#include "level/level_locator.h"

namespace ardunel {

namespace {

// The summary's last part: what became of the level.
const char* OutcomeText(UpdateSwpOutcome outcome, bool saveAfterErrors = false) {
    switch (outcome) {
    case UpdateSwpOutcome::Saved:
        return saveAfterErrors ? "level saved after ERROR lines" : "level saved";
    case UpdateSwpOutcome::DryRun:
        return "dry run, nothing saved";
    default:
        return "nothing saved";
    }
}

int ExitCodeFor(UpdateSwpOutcome outcome, const AppContext& ctx) {
    switch (outcome) {
    case UpdateSwpOutcome::Saved:
        return ctx.report.WorstProblem() == Severity::Error ? kExitSavedWithErrors : kExitOk;
    case UpdateSwpOutcome::NothingToAdd:
    case UpdateSwpOutcome::DryRun:
        return kExitOk;
    case UpdateSwpOutcome::StrictRefused:
        return kExitStrictRefused;
    case UpdateSwpOutcome::Cancelled:
    case UpdateSwpOutcome::Busy:
        return kExitRefused;
    case UpdateSwpOutcome::OutOfTextureSpace:
        return kExitOutOfTextureSpace;
    case UpdateSwpOutcome::LevelUnreadable:
    case UpdateSwpOutcome::Failed:
    case UpdateSwpOutcome::TextureDirectoryMissing:
        break;
    }
    return kExitFailed;
}

} // namespace

int RunUpdateSwpCommand(const CommonOptions& common, const UpdateSwpOptions& options) {
    CommandRun run(common, "update-swp");
    run.LoadSupportLists();
    LevelFiles files;
    if (!LocateLevelAt(run.Context().ui, run.Context().settings, options.scenePath, files,
                       /*forWriting=*/true))
        return run.Finish(kExitRefused, OutcomeText(UpdateSwpOutcome::Cancelled));
    run.SetLevel(files);
    // The only question is whether to go on after problems were logged; --no also stops an
    // update that has no question to ask.
    const UpdateSwpRequest request{MakePath(options.textureDirectory, "", ""),
                                   options.resizeTextures, run.Policy(options.save)};
    UpdateSwpOutcome outcome = UpdateSwp(run.Context(), files, request);
    if (outcome == UpdateSwpOutcome::OutOfTextureSpace)
        return run.Finish(kExitOutOfTextureSpace, OutcomeText(outcome));
    int unanswered = run.ReportUnanswered(
        [](const ScriptedUserInterface::Question&) { return std::string("--yes or --no"); });
    if (unanswered != kExitOk)
        return run.Finish(unanswered, OutcomeText(outcome));
    const int exitCode = ExitCodeFor(outcome, run.Context());
    return run.Finish(exitCode, OutcomeText(outcome, exitCode == kExitSavedWithErrors));
}

} // namespace ardunel
