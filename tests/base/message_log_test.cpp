/*
 * Sends messages through an AppContext and compares what reaches the log file with what reaches
 * the scripted window. The file gets the formatted text as it is, while the window gets CR LF line
 * ends and only receives text once it is set open. Logging also pumps user interface events, which
 * is how a quit request gets noticed.
 */
#include "actions/context.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// Members are destroyed in reverse order, so `ctx` with its open log goes before the `ui` it
// refers to and before `dir`.
struct LogFixture : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::string logPath = dir.File("Ardunel_log.txt");

    void SetUp() override {
        // A fatal failure in SetUp makes gtest skip the test body.
        ASSERT_TRUE(ctx.log.OpenFile(logPath));
        ctx.log.SetWindowOpen(true);
    }
};

TEST_F(LogFixture, FileGetsTextUnchangedAndWindowGetsCrLf) {
    ctx.LogMessage("Loading %s: %d%%\n", "a.grf", 50);
    ctx.LogMessage("  two\nlines\n");
    EXPECT_EQ(test::ReadFileText(logPath), "Loading a.grf: 50%\n  two\nlines\n");
    EXPECT_EQ(ui.WindowText(), "Loading a.grf: 50%\r\n  two\r\nlines\r\n");
}

TEST_F(LogFixture, PercentSignsInArgumentsArriveUnchanged) {
    // The argument itself contains "%d". Formatting the finished text a second time would take it
    // for a conversion.
    ctx.LogMessage("Path: %s\n", "/data/100%d/x.grf");
    EXPECT_EQ(test::ReadFileText(logPath), "Path: /data/100%d/x.grf\n");
    EXPECT_EQ(ui.WindowTextPlain(), "Path: /data/100%d/x.grf\n");
}

TEST_F(LogFixture, TextWithoutLineFeedContinuesTheLine) {
    ctx.LogMessage("Reading...");
    ctx.LogMessage("done.\n");
    EXPECT_EQ(ui.WindowTextPlain(), "Reading...done.\n");
}

TEST_F(LogFixture, LongTextIsCutTo4095BytesInBothOutputs) {
    // The line feed is byte 5001, beyond the cut, so neither output ends with one.
    std::string longText(5000, 'a');
    longText += '\n';
    ctx.LogMessage("%s", longText.c_str());
    EXPECT_EQ(test::ReadFileText(logPath), std::string(4095, 'a'));
    EXPECT_EQ(ui.WindowText(), std::string(4095, 'a'));
}

TEST_F(LogFixture, NullFormatDoesNothingAtAll) {
    // Taken before the call, because a null format must not pump events either.
    int pumps = ui.PumpCount();
    ctx.log.LogMessage(nullptr);
    EXPECT_EQ(ui.PumpCount(), pumps);
    EXPECT_EQ(ui.WindowText(), "");
    EXPECT_EQ(test::ReadFileText(logPath), "");
}

TEST_F(LogFixture, EveryLineIsFlushedAndPumpsEvents) {
    ctx.LogMessage("one\n");
    // Read while the file is still open: the line must already be on disk.
    EXPECT_EQ(test::ReadFileText(logPath), "one\n");
    EXPECT_EQ(ui.PumpCount(), 1);
    // The request is only seen when the next message pumps events, which then sets closeRequested.
    ui.RequestQuit();
    ctx.LogMessage("two\n");
    EXPECT_TRUE(ctx.closeRequested);
}

TEST(MessageLog, WithoutWindowOnlyTheFileGetsTheLine) {
    test::TempDir dir;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    // SetWindowOpen is not called here, so the window must stay empty.
    ctx.log.OpenFile(dir.File("log.txt"));
    ctx.LogMessage("file only\n");
    EXPECT_EQ(ui.WindowText(), "");
    EXPECT_EQ(test::ReadFileText(dir.File("log.txt")), "file only\n");
}

TEST(MessageLog, UncreatableFileLeavesTheWindowWorking) {
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    EXPECT_FALSE(ctx.log.OpenFile("/nonexistent-directory/for/sure/log.txt"));
    ctx.log.SetWindowOpen(true);
    ctx.LogMessage("still here\n");
    EXPECT_EQ(ui.WindowTextPlain(), "still here\n");
}

} // namespace
} // namespace ardunel
