/*
 * Checks how ReadValueFile and LoadValueFile fill a ValueTable and what they write to the message
 * window. Tests hand ctx.report and the fixture's table to the reader, then compare the table's
 * content, the plain window text and, in most cases, ctx.problemsLogged. The parameterised error
 * cases all expect the whole text to be skipped and differ in the lines quoted near the error. The
 * load tests use paths in a temporary directory, including paths that are no regular file.
 */
#include "actions/context.h"
#include "formats/values/value_file.h"
#include "support/finishes_within.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

class ValueFileTest : public ::testing::Test {
protected:
    // Declared before ctx, which is built from it; members are constructed in the order they are
    // declared.
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    ValueTable table;

    // The tests read what was logged from the window text, so the log is told that the window is
    // open before each test body runs.
    void SetUp() override { ctx.log.SetWindowOpen(true); }

    // Gives the names in the table's own order, which is sorted with capitals before small letters
    // and is not the order of insertion: Door, b, A comes out as A, Door, b.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& [name, value] : table)
            names.push_back(name);
        return names;
    }
};

TEST_F(ValueFileTest, EmptyTextAddsAndReportsNothing) {
    // Both texts share one table and one window, so the second pass also shows that the first left
    // nothing behind.
    for (const char* text : {"", " \n\t\n"}) {
        ReadValueFile(ctx.report, table, text, "a.values.txt");
        EXPECT_TRUE(table.Empty());
        EXPECT_EQ(ui.WindowTextPlain(), "");
        EXPECT_FALSE(ctx.problemsLogged);
    }
}

TEST_F(ValueFileTest, ValuesEnterTheTableInFileOrder) {
    ReadValueFile(ctx.report, table,
                  "group Door = { string Class = \"Door\" }\nint b = 1\ngroup A = {}",
                  "a.values.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "Door", "b"}));
    EXPECT_EQ(GetClass(table.Find("Door")), "Door");
    // The log lines follow the order in the text, while Names() above is sorted.
    EXPECT_EQ(ui.WindowTextPlain(), "  Value: Door\n  Value: b\n  Value: A\n");
    EXPECT_FALSE(ctx.problemsLogged);
}

TEST_F(ValueFileTest, DetailedLogOffLogsNoValueLines) {
    // This silences the value lines only; the value must still reach the table.
    ctx.detailedLog = false;
    ReadValueFile(ctx.report, table, "int a = 1", "a.values.txt");
    EXPECT_EQ(Names(), std::vector<std::string>{"a"});
    EXPECT_EQ(ui.WindowTextPlain(), "");
}

TEST_F(ValueFileTest, DuplicateNamesKeepTheFirstValue) {
    ReadValueFile(ctx.report, table, "group Box = { int a = 1 }", "first.values.txt");
    // Box repeats a name from the first text and the second Lid repeats one within the same text.
    // Both get the same message, and neither replaces or extends the value already there.
    ReadValueFile(ctx.report, table,
                  "group Lid = {} group Box = { int a = 2 } group Lid = { int b = 1 }",
                  "second.values.txt");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Box", "Lid"}));
    EXPECT_TRUE(HasInt(table.Find("Box"), "a", 1));
    // The first Lid is empty, so a merged or replaced group would show up as a child b.
    EXPECT_TRUE(table.Find("Lid")->children.empty());
    EXPECT_EQ(ui.WindowTextPlain(),
              "  Value: Box\n"
              "  Value: Lid\n"
              "      ERROR: value Box in file \"second.values.txt\" has already been "
              "imported from another file.\n"
              "      ERROR: value Lid in file \"second.values.txt\" has already been "
              "imported from another file.\n");
    EXPECT_TRUE(ctx.problemsLogged);
}

struct ErrorCase {
    // Becomes the last part of the test's name, so it must be unique and hold only characters that
    // GoogleTest accepts in names.
    const char* name;
    std::string text;
    std::string shown; // the lines after the two fixed lines of the report
};

class ValueFileErrorTest : public ValueFileTest, public ::testing::WithParamInterface<ErrorCase> {};

// The table stays empty even where valid values come before the error, as "int a = 1" does in
// MiddleLine: nothing is added from a text that fails later.
TEST_P(ValueFileErrorTest, SkipsTheWholeFileAndShowsLinesNearTheError) {
    const ErrorCase& c = GetParam();
    ReadValueFile(ctx.report, table, c.text, "m.values.txt");
    EXPECT_TRUE(table.Empty());
    EXPECT_TRUE(ctx.problemsLogged);
    EXPECT_EQ(ui.WindowTextPlain(),
              "      ERROR: \"m.values.txt\" is not a valid value file. (skipping)\n"
              "      The problem is in or near the following lines:\n" +
                  c.shown);
}

// Longer than the 1023 bytes shown in one piece, so that the line has to be split.
const std::string kLong(1500, 'x');

// At most three pieces are shown, and a blank line follows when there are three. In
// LongLineInPieces the 15 bytes before the x's leave room for 1008 of them in the first piece; the
// other 492 follow with their own indent and no line break between. In WalksBackAtMost99Bytes the
// error is at "?", and the 99 bytes before it are 91 blanks and the 8 bytes of "int a = ". For
// "foo" the scan stops at the line break after the word, so the line shown is the next one.
INSTANTIATE_TEST_SUITE_P(
    Errors, ValueFileErrorTest,
    ::testing::Values(
        ErrorCase{"MiddleLine", "int a = 1\nint b = x\nint c = 3\nint d = 4\nint e = 5\n",
                  "      int b = x\n      int c = 3\n      int d = 4\n\n"},
        ErrorCase{"FirstLine", "bogus x = 1\nint a = 2\n", "      bogus x = 1\n      int a = 2\n"},
        ErrorCase{"StopAtEndOfLineShowsTheNextLine", "int a = 1\nfoo\nint b = 2\n",
                  "      int b = 2\n"},
        ErrorCase{"LastLineWithoutBreak", "int a = 1\nint b = ", "      int b = "},
        ErrorCase{"OneByteFile", "x", "      x"},
        ErrorCase{"IntFollowedByFraction", "int a = 3.7 int b = 1\n",
                  "      int a = 3.7 int b = 1\n"},
        ErrorCase{"LongLineInPieces", "bool b = maybe " + kLong + "\nint c = 1\n",
                  "      " + ("bool b = maybe " + kLong).substr(0, 1023) + "      " +
                      kLong.substr(1023 - 15) + "\n      int c = 1\n\n"},
        ErrorCase{"WalksBackAtMost99Bytes", "group G = { " + std::string(200, ' ') + "int a = ?\n",
                  "      " + std::string(91, ' ') + "int a = ?\n"}),
    [](const auto& param) { return param.param.name; });

TEST_F(ValueFileTest, LoadValueFileReadsTextMode) {
    test::TempDir dir;
    // The lines end in CR LF, yet the group must parse as it would with plain line feeds.
    std::string path = dir.Write("Model.values.txt", "group Box = {\r\n string s = \"a\"\r\n}\r\n");
    LoadValueFile(ctx.report, table, path);
    ASSERT_NE(table.Find("Box"), nullptr);
    EXPECT_TRUE(HasString(table.Find("Box"), "s", "a"));
    EXPECT_EQ(ui.WindowTextPlain(), "File: \"" + path + "\"\n  Value: Box\n");
    EXPECT_FALSE(ctx.problemsLogged);
}

TEST_F(ValueFileTest, LoadValueFileWarnsAboutAMissingFile) {
    test::TempDir dir;
    // File gives a path without creating anything there, unlike Write.
    std::string path = dir.File("Model.values.txt");
    LoadValueFile(ctx.report, table, path);
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(ui.WindowTextPlain(), "      WARNING: Value file \"" + path + "\" not found.\n");
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(ValueFileTest, LoadValueFileNamesWhatIsNotAFile) {
    test::TempDir dir;
    std::string fifo = dir.File("Pipe.values.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string folder = dir.File("Folder.values.txt");
    std::filesystem::create_directory(folder);
    // Opening a FIFO for reading can block until a writer appears, so the first load runs under a
    // time limit. What it logs does not reach ui: the text expected below has one FIFO warning,
    // which comes from the second load.
    ASSERT_TRUE(test::FinishesWithin(10, [&] {
        LoadValueFile(ctx.report, table, fifo);
        return true;
    }));
    LoadValueFile(ctx.report, table, fifo);
    LoadValueFile(ctx.report, table, folder);
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(ui.WindowTextPlain(),
              "      WARNING: Value file \"" + fifo + "\" is a FIFO, not a file.\n" +
                  "      WARNING: Value file \"" + folder + "\" is a directory, not a file.\n");
}

} // namespace
} // namespace ardunel
