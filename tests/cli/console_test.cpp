#include "cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(Console, ShowsTheMenuAndEndsWithZeroWhenInputEnds) {
    test::TempDir dir;
    auto result = test::RunCli(dir.Path(), "", "o\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Ardunel Technology Preview"), std::string::npos);
    EXPECT_NE(result.output.find("Ardunel - Select Action"), std::string::npos);
    EXPECT_NE(result.output.find("Verify Level"), std::string::npos);
    EXPECT_NE(test::ReadFileText(dir.File("Ardunel_log.txt")).find("Ardunel debug log"),
              std::string::npos);
}

// Each start keeps the log of the run before, which is what a report of a failure needs.
TEST(Console, KeepsThePreviousLog) {
    test::TempDir dir;
    ASSERT_EQ(test::RunCli(dir.Path(), "", "o\n4\n").exitCode, 0);
    std::string first = test::ReadFileText(dir.File("Ardunel_log.txt"));
    EXPECT_NE(first.find("Load aborted."), std::string::npos) << first;
    ASSERT_EQ(test::RunCli(dir.Path(), "", "o\n").exitCode, 0);
    EXPECT_EQ(test::ReadFileText(dir.File("Ardunel_log.1.txt")), first);
    EXPECT_EQ(test::ReadFileText(dir.File("Ardunel_log.txt")).find("Load aborted."),
              std::string::npos);
}

TEST(Console, EndOfInputAnywhereNeverHangs) {
    test::TempDir dir;
    // Warning confirmed, Verify Level chosen, then the input ends at the path prompt: the choice
    // is cancelled, the window closes, the chooser exits.
    auto result = test::RunCli(dir.Path(), "", "o\n4\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Load aborted."), std::string::npos) << result.output;
    // Declining the warning ends the program before the menu.
    result = test::RunCli(dir.Path(), "", "c\n");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output.find("Select Action"), std::string::npos);
}

TEST(Cli, UnknownSubcommandIsAUsageError) {
    test::TempDir dir;
    EXPECT_EQ(test::RunCli(dir.Path(), "no-such-command").exitCode, 2);
    auto help = test::RunCli(dir.Path(), "--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.output.find("verify"), std::string::npos);
}

} // namespace
} // namespace ardunel
