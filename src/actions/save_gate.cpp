#include "actions/save_gate.h"

#include "actions/context.h"
#include "formats/container/container.h"
#include "level/change_summary.h"
#include "verify/verify_level.h"

namespace ardunel {

namespace {

// Whether an action that has its new level ready goes on to ask and save.
enum class SaveGate {
    Go,            // ask the user, then save
    DryRun,        // a dry run ends here; nothing is written
    StrictRefused, // a strict save after a WARNING or ERROR line; nothing is written
};

// Logs what the save would change, then stops a dry run, and a strict save once a WARNING or
// ERROR line was logged, each with its line. Nothing is asked here.
SaveGate BeforeSave(AppContext& ctx, const SavePolicy& policy, const ChangeSummary* summary) {
    if (summary)
        LogChangeSummary(ctx.report, *summary);
    // A strict dry run refuses too: it shows what the same run without --dry-run would do.
    if (policy.strict && ctx.report.WarningsOrErrors()) {
        ctx.report.Problem(ProblemCode::LevelStrictRefused,
                           "ERROR: WARNING or ERROR lines were logged above and the save is "
                           "--strict: nothing was saved.\n");
        return SaveGate::StrictRefused;
    }
    if (policy.dryRun) {
        ctx.LogMessage("\nDry run: nothing was written.\n");
        return SaveGate::DryRun;
    }
    return SaveGate::Go;
}

} // namespace

ActionOutcome SaveAfterAsking(AppContext& ctx, const LevelFiles& level, const SavePolicy& policy,
                              SaveStep& step) {
    // Checked before the summary, so that a dry run tells of a save that could not be made.
    if (auto why = WhyLevelCannotBeSaved(level, step.change)) {
        ReportSaveFailure(ctx.report, {LevelSaveResult::Status::Refused, *why, ""});
        return ActionOutcome::CheckFailed;
    }
    switch (BeforeSave(ctx, policy, step.showSummary ? &step.summary : nullptr)) {
    case SaveGate::DryRun:
        return ActionOutcome::DryRun;
    case SaveGate::StrictRefused:
        return ActionOutcome::StrictRefused;
    case SaveGate::Go:
        break;
    }
    // A cancel asked for before the question, or while it was open (Cancel refuses a waiting
    // question), stops the action before the save.
    if (!ctx.progress.Proceed())
        return ActionOutcome::Cancelled;
    const bool confirmed = step.confirm();
    if (!ctx.progress.Proceed())
        return ActionOutcome::Cancelled;
    if (!confirmed) {
        ctx.LogMessage("%s", step.declinedLine);
        return ActionOutcome::Declined;
    }
    if (step.discardInterruptedSave)
        DiscardInterruptedSave(level, ctx.saveSetup.watcher);
    const LevelSaveResult saved = SaveLevelChange(level, step.change, ctx.saveSetup);
    if (!saved.Saved()) {
        ReportSaveFailure(ctx.report, saved);
        return ActionOutcome::SaveFailed;
    }
    if (step.logBackupKept && !saved.backupDir.empty())
        ctx.LogMessage("\nThe level as it was is kept in \"%s\".", saved.backupDir.c_str());
    ReportOwnershipChanges(ctx, saved);
    if (step.reportSaved)
        step.reportSaved(saved);
    if (!step.verifyAfterSave)
        return ActionOutcome::Saved;
    // The verification loads the saved level again: the bytes written and what the action holds
    // are let go first, so that a large level is never held twice.
    step.change = LevelChange{};
    if (step.release)
        step.release();
    VerifySavedLevel(ctx, level);
    return ActionOutcome::Saved;
}

bool AskToSave(AppContext& ctx, const SavePolicy& policy, const char* text,
               const ChangeSummary& summary) {
    if (policy.save != Answer::Ask)
        return policy.save == Answer::Yes && !ctx.ui.RefusingQuestions();
    std::string detail;
    for (const std::string& line : FormatChangeSummary(summary))
        detail += line + '\n';
    const BoxButtons buttons =
        ctx.problems.Count(Severity::Error) > 0 ? BoxButtons::YesNoDefaultNo : BoxButtons::YesNo;
    ctx.questionPending = true;
    const BoxAnswer answer =
        ctx.ui.ShowMessageBoxWithDetail(BoxOwner::None, kSaveQuestionTitle, text, buttons, detail);
    ctx.questionPending = false;
    return answer == BoxAnswer::Yes;
}

bool AcceptLevelLosses(AppContext& ctx, const SavePolicy& policy, const std::string& grfPath,
                       const LoadLosses& losses) {
    if (!losses.Any() || policy.dryRun ||
        (policy.acceptLosses == Answer::Yes && !ctx.ui.RefusingQuestions()))
        return true;
    std::string text = "The level's geometry file \"" + grfPath +
                       "\" is damaged and could be read only in part. Saving the level drops";
    if (losses.droppedInstances > 0)
        text += " " + std::to_string(losses.droppedInstances) + " instance(s)";
    if (losses.droppedInstances > 0 && losses.unattachedValues > 0)
        text += " and";
    if (losses.unattachedValues > 0)
        text += " " + std::to_string(losses.unattachedValues) + " value group(s)";
    text += " for good (the WARNING lines above name them).\n\nGo on, and save the level without "
            "them?";
    BoxAnswer answer = BoxAnswer::No;
    if (policy.acceptLosses == Answer::Ask) {
        ctx.questionPending = true;
        answer = ctx.ui.ShowMessageBox(BoxOwner::None, kAcceptLossesTitle, text,
                                       BoxButtons::YesNoDefaultNo);
        ctx.questionPending = false;
    }
    if (answer == BoxAnswer::Yes)
        return true;
    ctx.LogMessage("The level's losses were not accepted; nothing was imported or saved.\n");
    return false;
}

void ReportOwnershipChanges(AppContext& ctx, const LevelSaveResult& saved) {
    for (const OwnershipChange& change : saved.ownershipChanges)
        ctx.report.Problem({ProblemCode::LevelOwnerChanged, ObjectKind::File, change.path},
                           "NOTE: \"%s\" belonged to %s and now belongs to %s: this user may not "
                           "give files away.\n",
                           change.path.c_str(), change.before.c_str(), change.after.c_str());
}

void VerifySavedLevel(AppContext& ctx, const LevelFiles& level) {
    const VerificationSummary summary =
        VerifyLevel(level, ctx.supportLists, ctx.report, ctx.diagnostics);
    if (summary.errorLines > 0)
        ctx.report.Problem({ProblemCode::LevelSavedWithErrors, ObjectKind::File, level.scnPath},
                           "ERROR: The level was saved, but its verification logged %d ERROR "
                           "line(s) above: the game may misbehave with it.\n",
                           summary.errorLines);
}

} // namespace ardunel
