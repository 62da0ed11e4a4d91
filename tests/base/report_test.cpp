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

} // namespace
} // namespace ardunel
