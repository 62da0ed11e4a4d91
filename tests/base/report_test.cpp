#include "base/message_log.h"
#include "base/report.h"
#include "platform/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(LogReporter, AProblemIsLoggedAsWrittenAndMarksTheRunOnlyForProblems) {
    ScriptedUserInterface ui;
    MessageLog log(ui);
    log.SetWindowOpen(true);
    bool problemsLogged = false;
    bool detailed = true;
    LogReporter report(log, problemsLogged, detailed);

    report.Log("  Mesh: %s\n", "Box");
    EXPECT_FALSE(problemsLogged);
    report.Problem(Severity::Warning, "      WARNING: value \"%s\" was not used.\n", "Lid");
    EXPECT_TRUE(problemsLogged);
    EXPECT_EQ(ui.WindowTextPlain(), "  Mesh: Box\n      WARNING: value \"Lid\" was not used.\n");

    // The detail switch is read where it lives, so an action can turn it off for a while.
    EXPECT_TRUE(report.Detailed());
    detailed = false;
    EXPECT_FALSE(report.Detailed());
}

// A NOTE marks the run for the save question but is not a WARNING or ERROR; the worst severity
// holds until the action forgets the problems it saw before its own work.
TEST(LogReporter, RemembersTheWorstSeverityUntilProblemsAreForgotten) {
    ScriptedUserInterface ui;
    MessageLog log(ui);
    bool problemsLogged = false;
    bool detailed = true;
    LogReporter report(log, problemsLogged, detailed);
    EXPECT_EQ(report.WorstProblem(), std::nullopt);

    report.Problem(Severity::Note, "NOTE: a\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Note);
    EXPECT_FALSE(report.WarningsOrErrors());
    report.Problem(Severity::Error, "ERROR: b\n");
    report.Problem(Severity::Warning, "WARNING: c\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Error);
    EXPECT_TRUE(report.WarningsOrErrors());

    report.ForgetProblems();
    EXPECT_FALSE(problemsLogged);
    EXPECT_EQ(report.WorstProblem(), std::nullopt);
    report.Problem(Severity::Warning, "WARNING: d\n");
    EXPECT_EQ(report.WorstProblem(), Severity::Warning);
    EXPECT_TRUE(report.WarningsOrErrors());
}

} // namespace
} // namespace ardunel
