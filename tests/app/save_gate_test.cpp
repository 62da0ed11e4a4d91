#include "app/context.h"
#include "app/save_gate.h"
#include "level/change_summary.h"
#include "platform/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <optional>

namespace ardunel {
namespace {

// Logs a problem of `logged` (none when empty) and the summary, then asks to save with Yes
// as the scripted answer.
ScriptedUserInterface::Question AskAfter(std::optional<ProblemCode> logged, std::string& log) {
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.log.SetWindowOpen(true);
    if (logged)
        ctx.report.Problem(*logged, "  PROBLEM: one\n");
    ChangeSummary summary;
    summary.meshes.added = {"Box"};
    summary.instances.replaced = {"Box01"};
    LogChangeSummary(ctx.report, summary);
    ui.AnswerBox(BoxAnswer::Yes);
    EXPECT_TRUE(AskToSave(ctx, "Save?", summary));
    EXPECT_FALSE(ctx.questionPending);
    EXPECT_EQ(ui.Questions().size(), 1u);
    log = ui.WindowTextPlain();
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
        EXPECT_NE(log.find("\n" + question.detail), std::string::npos) << log << "--\n"
                                                                       << question.detail;
    }
}

} // namespace
} // namespace ardunel
