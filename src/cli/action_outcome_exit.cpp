/*
 * Turns the way an action on a level ended into the process exit code and the closing words of its
 * summary. The code comes first, from the outcome and the worst problem reported, and the words
 * for a saved level then depend on that code.
 */
#include "cli/action_outcome_exit.h"

#include "actions/context.h"
#include "cli/exit_codes.h"

namespace ardunel {

int ExitCodeFor(ActionOutcome outcome, const AppContext& ctx) {
    switch (outcome) {
    // A dry run ends as the save it stands for would, so that a pipeline can try a change first.
    case ActionOutcome::Saved:
    case ActionOutcome::DryRun:
        // Warnings alone still end with kExitOk.
        return ctx.report.WorstProblem() == Severity::Error ? kExitSavedWithErrors : kExitOk;
    case ActionOutcome::Unchanged:
        // The report is not consulted here, so logged errors do not change this code.
        return kExitOk;
    case ActionOutcome::StrictRefused:
        return kExitStrictRefused;
    case ActionOutcome::Declined:
    case ActionOutcome::Cancelled:
    case ActionOutcome::Busy:
        return kExitRefused;
    case ActionOutcome::OutOfTextureSpace:
        return kExitOutOfTextureSpace;
    case ActionOutcome::SourceUnusable:
    case ActionOutcome::LevelUnreadable:
    case ActionOutcome::CheckFailed:
    case ActionOutcome::SaveFailed:
        // There is no default case, so compilers can warn when a new outcome is left out.
        break;
    }
    return kExitFailed;
}

const char* OutcomeText(ActionOutcome outcome, int exitCode, const OutcomeWords& words) {
    switch (outcome) {
    case ActionOutcome::Saved:
        // exitCode must be the one ExitCodeFor gave for this same outcome.
        return exitCode == kExitSavedWithErrors ? words.savedAfterErrors : words.saved;
    case ActionOutcome::DryRun:
        return "dry run, nothing saved";
    default:
        return words.nothing;
    }
}

} // namespace ardunel
