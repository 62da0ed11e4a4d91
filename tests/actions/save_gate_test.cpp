/*
 * Tests what stands between a finished action and a written level: the save question, the question
 * about losses, and the sequence that runs the checks, asks, saves and reports. Each test walks a
 * table of cases and gives every case its own interface and context, so that logged problems and
 * queued answers cannot leak into the next one. In the later two tests a case without an answer
 * expects no question at all. The last test writes real files and compares the scene's content
 * afterwards.
 */
#include "actions/context.h"
#include "actions/save_gate.h"
#include "formats/container/container.h"
#include "level/change_summary.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <optional>

namespace ardunel {
namespace {

// Logs a problem of `logged` (none when empty) and the summary, then asks to save with Yes
// as the scripted answer.
ScriptedUserInterface::Question AskAfter(std::optional<ProblemCode> logged, std::string& log) {
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    // No main loop runs here to open the window, so it is marked open by hand; the logged lines
    // are read back from its text.
    ctx.log.SetWindowOpen(true);
    if (logged)
        ctx.report.Problem(*logged, "  PROBLEM: one\n");
    ChangeSummary summary;
    summary.meshes.added = {"Box"};
    summary.instances.replaced = {"Box01"};
    LogChangeSummary(ctx.report, summary);
    ui.AnswerBox(BoxAnswer::Yes);
    EXPECT_TRUE(AskToSave(ctx, SavePolicy{}, "Save?", summary));
    // The mark must be gone once the question is answered. The caller checks the copy kept in the
    // question, which shows that it was set while the question waited.
    EXPECT_FALSE(ctx.questionPending);
    EXPECT_EQ(ui.Questions().size(), 1u);
    log = ui.WindowTextPlain();
    // EXPECT_EQ above does not leave the function, so an empty list still gets here and must not
    // reach back().
    return ui.Questions().empty() ? ScriptedUserInterface::Question{} : ui.Questions().back();
}

// The save question offers No first once the action logged an ERROR, and shows what the save
// would change beside it; the message window is held open while it waits.
TEST(AskToSave, OffersNoFirstAfterAnErrorAndShowsTheSummary) {
    struct Case {
        const char* name;
        std::optional<ProblemCode> logged;
        BoxButtons buttons;
    } cases[] = {
        {"nothing logged", std::nullopt, BoxButtons::YesNo},
        {"a note", ProblemCode::VerifyMeshUnused, BoxButtons::YesNo},
        {"a warning", ProblemCode::VerifyMeshSize, BoxButtons::YesNo},
        {"an error", ProblemCode::LevelGrfUnreadable, BoxButtons::YesNoDefaultNo},
    };
    // Every logged case uses the same message text, so only the problem's code can make the
    // difference: the note and the warning keep YesNo, and the error gives YesNoDefaultNo.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string log;
        const ScriptedUserInterface::Question question = AskAfter(c.logged, log);
        EXPECT_EQ(question.title, "Confirm Save Level");
        EXPECT_EQ(question.text, "Save?");
        EXPECT_EQ(question.buttons, c.buttons);
        EXPECT_TRUE(question.questionPending);
        // The detail is the summary exactly as the log has it.
        EXPECT_FALSE(question.detail.empty());
        // The newline in front requires the detail to begin a line of the log, not to sit
        // somewhere inside one.
        EXPECT_NE(log.find("\n" + question.detail), std::string::npos) << log << "--\n"
                                                                       << question.detail;
    }
}

// A level read only in part is saved only when the user accepts what the save drops; the
// question offers No first, names the losses, and is not asked when nothing is lost or nothing
// will be saved.
TEST(SaveGate, LossesOfADamagedLevelAreAcceptedOnlyOnYes) {
    LoadLosses lost;
    // These counts come back in the question's text below: two instances and one value group.
    lost.droppedInstances = 2;
    lost.firstDropped = {"a", "b"};
    lost.unattachedValues = 1;
    struct Case {
        const char* what;
        LoadLosses losses;
        bool dryRun;
        std::optional<BoxAnswer> answer; // none: nothing is asked
        bool accepted;
    };
    const Case cases[] = {
        {"nothing lost", {}, false, std::nullopt, true},
        {"a dry run", lost, true, std::nullopt, true},
        {"accepted", lost, false, BoxAnswer::Yes, true},
        {"declined", lost, false, BoxAnswer::No, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedUserInterface ui;
        AppContext ctx(ui);
        ctx.log.SetWindowOpen(true);
        SavePolicy policy;
        policy.dryRun = c.dryRun;
        if (c.answer)
            ui.AnswerBox(*c.answer);

        EXPECT_EQ(AcceptLevelLosses(ctx, policy, "/l/level.grf", c.losses), c.accepted);

        // An assertion, not an expectation, because back() below needs a question to be there.
        ASSERT_EQ(ui.Questions().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            const auto& question = ui.Questions().back();
            EXPECT_EQ(question.title, kAcceptLossesTitle);
            EXPECT_EQ(question.buttons, BoxButtons::YesNoDefaultNo);
            EXPECT_NE(question.text.find("drops 2 instance(s) and 1 value group(s)"),
                      std::string::npos)
                << question.text;
        }
        // Compares two booleans: the line must appear when the losses are declined and must be
        // absent in the other three cases.
        EXPECT_EQ(ui.WindowTextPlain().find("losses were not accepted") != std::string::npos,
                  !c.accepted);
    }
}

// Every action that saves ends through the same steps: what stops it before the question, the
// question itself, and what it reports after the save.
TEST(SaveAfterAsking, StopsWhereTheRunSaysAndSavesOnlyOnYes) {
    // Each flag prepares one obstacle before the save starts. `outcome` is what SaveAfterAsking
    // must return, and `lastLine` is how the window's text must end.
    struct Case {
        const char* what;
        SavePolicy policy;
        bool warningLogged = false;
        bool cancelFirst = false;
        bool sceneIsADirectory = false;
        std::optional<BoxAnswer> answer; // none: nothing is asked
        ActionOutcome outcome;
        const char* lastLine;
    };
    SavePolicy dryRun;
    dryRun.dryRun = true;
    SavePolicy strict;
    strict.strict = true;
    const Case cases[] = {
        {"saved on yes",
         {},
         false,
         false,
         false,
         BoxAnswer::Yes,
         ActionOutcome::Saved,
         "reported\n"},
        {"declined",
         {},
         false,
         false,
         false,
         BoxAnswer::No,
         ActionOutcome::Declined,
         "Not saved.\n"},
        {"a dry run", dryRun, false, false, false, std::nullopt, ActionOutcome::DryRun,
         "Dry run: nothing was written.\n"},
        {"strict after a warning", strict, true, false, false, std::nullopt,
         ActionOutcome::StrictRefused, "nothing was saved.\n"},
        {"cancelled before the question",
         {},
         false,
         true,
         false,
         std::nullopt,
         ActionOutcome::Cancelled,
         ""},
        {"a file that cannot be written",
         {},
         false,
         false,
         true,
         std::nullopt,
         ActionOutcome::CheckFailed,
         "Nothing was saved.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        LevelFiles level;
        level.name = "level";
        level.scnPath = dir.Write("level.scn", "old");
        level.grfPath = dir.Write("level.grf", "grf");
        // Writing a file below scene.scn turns that path into a directory. A directory cannot be
        // opened for writing even by a user with full rights, which would not hold for a read-only
        // file.
        if (c.sceneIsADirectory) {
            level.scnPath = dir.File("scene.scn");
            dir.Write("scene.scn/inside", "x");
        }
        ScriptedUserInterface ui;
        AppContext ctx(ui);
        ctx.log.SetWindowOpen(true);
        ctx.saveSetup.backup.enabled = false;
        // A warning alone is enough for the strict policy to refuse the save, before any question.
        if (c.warningLogged)
            ctx.report.Problem(ProblemCode::VerifyMeshSize, "WARNING: one\n");
        // Requested before SaveAfterAsking is called, so the run has to notice it on its own and
        // stop without asking.
        if (c.cancelFirst)
            ctx.progress.RequestCancel();
        if (c.answer)
            ui.AnswerBox(*c.answer);
        SaveStep step;
        step.change.files.push_back({});
        step.change.files.back().path = level.scnPath;
        step.change.files.back().bytes = {'n', 'e', 'w'};
        // Derived from the change, so the file entry has to be complete before this line.
        step.summary.files = FileChangesOf(step.change);
        int asked = 0;
        // Counts its calls, so the test can tell a run that was declined from one that stopped
        // before the question: 1 where the case has an answer, otherwise 0.
        step.confirm = [&] {
            ++asked;
            return AskToSave(ctx, c.policy, "Save?", step.summary);
        };
        step.declinedLine = "Not saved.\n";
        bool reported = false;
        // Its line must be the last one in the saved case, so the test also fails if anything is
        // logged after the report.
        step.reportSaved = [&](const LevelSaveResult&) {
            reported = true;
            ctx.LogMessage("reported\n");
        };
        // The files hold a few letters and not a level that a verification could load.
        step.verifyAfterSave = false;

        EXPECT_EQ(SaveAfterAsking(ctx, level, c.policy, step), c.outcome);
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        EXPECT_EQ(reported, c.outcome == ActionOutcome::Saved);
        const std::string log = ui.WindowTextPlain();
        EXPECT_TRUE(log.ends_with(c.lastLine)) << log;
        // In the directory case there is no scene text to read. Everywhere else the old content
        // must survive any outcome but Saved.
        if (!c.sceneIsADirectory)
            EXPECT_EQ(test::ReadFileText(level.scnPath),
                      c.outcome == ActionOutcome::Saved ? "new" : "old");
    }
}

} // namespace
} // namespace ardunel
