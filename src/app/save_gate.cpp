/*
 * Holds the two steps between a prepared change and its save: BeforeSave logs the change and
 * decides whether the action may go on, and AskToSave puts the question to the user with the same
 * summary as detail text.
 */
#include "app/save_gate.h"

#include "app/context.h"
#include "level/change_summary.h"

namespace ardunel {

SaveGate BeforeSave(AppContext& ctx, const ChangeSummary& summary) {
    // Logged ahead of both checks, so that a refused save or a dry run still shows what would have
    // changed.
    LogChangeSummary(ctx.report, summary);
    // A strict dry run refuses too: it shows what the same run without --dry-run would do.
    if (ctx.strictSave && ctx.report.WarningsOrErrors()) {
        ctx.report.Problem(ProblemCode::LevelStrictRefused,
                           "ERROR: WARNING or ERROR lines were logged above and the save is "
                           "--strict: nothing was saved.\n");
        return SaveGate::StrictRefused;
    }
    if (ctx.dryRun) {
        ctx.LogMessage("\nDry run: nothing was written.\n");
        return SaveGate::DryRun;
    }
    return SaveGate::Go;
}

bool AskToSave(AppContext& ctx, const char* text, const ChangeSummary& summary) {
    std::string detail;
    for (const std::string& line : FormatChangeSummary(summary))
        detail += line + '\n';
    const BoxButtons buttons =
        ctx.problems.Count(Severity::Error) > 0 ? BoxButtons::YesNoDefaultNo : BoxButtons::YesNo;
    ctx.questionPending = true;
    const BoxAnswer answer = ctx.ui.ShowMessageBoxWithDetail(BoxOwner::None, "Confirm Save Level",
                                                             text, buttons, detail);
    ctx.questionPending = false;
    // Any answer other than Yes counts as a refusal to save.
    return answer == BoxAnswer::Yes;
}

} // namespace ardunel
