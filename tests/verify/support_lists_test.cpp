/*
 * Covers the loading of name lists from text files and the lookup index built from such a list.
 * The fixture gives a test a temporary directory, a scripted user interface that records boxes and
 * window text, and a log that writes to a file in that directory. A test writes or omits a list,
 * calls LoadSupportList, then compares the resulting set, the boxes and the log text. The last
 * test turns to the list that ships with the program and compares it with the names the code uses.
 */
#include "base/message_log.h"
#include "model/value_names.h"
#include "support/finishes_within.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"
#include "verify/support_lists.h"
#include "verify/value_rules.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

using test::ReadFileText;
using test::TempDir;

class SupportListTest : public ::testing::Test {
protected:
    TempDir dir;
    ScriptedUserInterface ui;
    // Declared after ui because it is constructed from it; members are built in order of
    // declaration and destroyed in reverse, so the interface outlives the log.
    MessageLog log{ui};

    void SetUp() override { ASSERT_TRUE(log.OpenFile(dir.File("log.txt"))); }
    // Closes the log before reading it, so that buffered text reaches the file. Call it last in a
    // test, as messages logged afterwards have no open file to go to.
    std::string LogText() {
        log.CloseFile();
        return ReadFileText(dir.File("log.txt"));
    }
};

TEST_F(SupportListTest, TrimsLinesAndLeavesOutBlankAndCommentLines) {
    // A percent sign starts a comment only as the first character after the blanks: %Anim%d is
    // dropped, while Anim%02d stays. The tab inside a\tb is kept, and the second Class merges with
    // the first.
    std::string path = dir.Write("list.txt", "  Class\t \r\n"
                                             " \t \n"
                                             "   % a comment\n"
                                             "%Anim%d\n"
                                             "AI Command  \n"
                                             "\n"
                                             "Anim%02d\n"
                                             "Class\n"
                                             "a\tb\n"
                                             "last line without break");
    // The stale entry must be gone afterwards, which shows that loading replaces the set instead
    // of adding to it.
    NameSet set{"stale"};
    LoadSupportList(path, set, ui, log);

    EXPECT_EQ(set, (NameSet{"AI Command", "Anim%02d", "Class", "a\tb", "last line without break"}));
    EXPECT_TRUE(ui.Questions().empty());
    EXPECT_TRUE(ui.WindowText().empty());
    EXPECT_EQ(LogText(), "Found \"" + path + "\":\n");
}

TEST_F(SupportListTest, LongLinesComeInPiecesOf1023Bytes) {
    // The line has 1028 bytes before its break, so it yields an entry of 1023 and a second one of
    // 5.
    std::string longLine = std::string(1023, 'x') + std::string(5, 'y') + "\n";
    std::string path = dir.Write("list.txt", longLine);
    NameSet set;
    LoadSupportList(path, set, ui, log);
    EXPECT_EQ(set, (NameSet{std::string(1023, 'x'), "yyyyy"}));
}

TEST_F(SupportListTest, BinaryBytesEndAnEntryAtTheirNul) {
    // The explicit length of 20 carries the bytes beyond the NUL into the file; without it the
    // string would end after Sound.
    std::string content("Sound\0garbage\nDoor\xff\n", 20);
    std::string path = dir.Write("list.txt", content);
    NameSet set;
    LoadSupportList(path, set, ui, log);
    EXPECT_EQ(set, (NameSet{"Sound", "Door\xff"}));
}

TEST_F(SupportListTest, AFifoIsRefusedByNameInTheBoxAndTheLog) {
    NameSet set{"stale"};
    std::string path = dir.File("Ardunel.knownvalues.txt");
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    // Opening a FIFO for reading can block until a writer appears, so the first attempt runs under
    // a time limit. Only if it returns does the test repeat the call in its own process, where the
    // set, box and log can be examined.
    ASSERT_TRUE(test::FinishesWithin(10, [&] {
        // Apart from the test's log, whose file the child shares.
        ScriptedUserInterface childUi;
        MessageLog childLog{childUi};
        LoadSupportList(path, set, childUi, childLog);
        return true;
    }));
    LoadSupportList(path, set, ui, log);

    EXPECT_TRUE(set.empty());
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].text, "\"" + path + "\" is a FIFO, not a file\n");
    EXPECT_EQ(LogText(), "\"" + path + "\" is a FIFO, not a file\n\n");
}

TEST_F(SupportListTest, MissingFileShowsBoxAndLogsToFileOnly) {
    // With the log window open, the empty window text checked below shows that the message was
    // kept out of it, not merely that there was no window.
    log.SetWindowOpen(true);
    NameSet set{"stale"};
    std::string path = dir.File("Ardunel.knownvalues.txt");
    LoadSupportList(path, set, ui, log);

    EXPECT_TRUE(set.empty());
    ASSERT_EQ(ui.Questions().size(), 1u);
    const auto& box = ui.Questions()[0];
    EXPECT_EQ(box.kind, ScriptedUserInterface::Kind::MessageBox);
    EXPECT_EQ(box.owner, BoxOwner::None);
    EXPECT_EQ(box.title, "Message");
    EXPECT_EQ(box.text, "Couldn't locate file \"" + path + "\"\n");
    EXPECT_EQ(box.buttons, BoxButtons::Ok);
    EXPECT_TRUE(ui.WindowText().empty());
    EXPECT_EQ(LogText(), "Couldn't find \"" + path + "\"\n\n");
}

TEST(KnownValueIndex, FirstSpellingInByteOrderIsCanonical) {
    // Capitals sort before small letters in byte order, so Anim wins over anim and Detail%d over
    // detail%d. The keys are lower case, and the two Detail spellings leave a single pattern.
    NameSet known{"anim", "Anim", "Class", "Detail%d", "detail%d", "MFlashObject%d"};
    KnownValueIndex index;
    index.patterns.push_back({"stale", "stale"});
    BuildKnownValueIndex(known, index);

    EXPECT_EQ(index.canonical.at("anim"), "Anim");
    EXPECT_EQ(index.canonical.at("class"), "Class");
    EXPECT_EQ(index.canonical.at("detail%d"), "Detail%d");
    using Pattern = std::pair<std::string, std::string>;
    EXPECT_EQ(index.patterns, (std::vector<Pattern>{{"detail%d", "Detail%d"},
                                                    {"mflashobject%d", "MFlashObject%d"}}));
}

// Imported value names take the spelling of the shipped list, and verify warns about names it
// lacks; a name the program itself reads, writes or recommends must therefore be in it, spelled
// as the program spells it.
TEST_F(SupportListTest, TheShippedKnownValuesListHoldsEveryNameTheProgramUses) {
    NameSet known;
    LoadSupportList(test::SourceDir() + "data/Ardunel.knownvalues.txt", known, ui, log);
    // Stops here if the list could not be loaded; otherwise the loop below would report every name
    // as missing.
    ASSERT_FALSE(known.empty());
    std::vector<std::string_view> used(value_names::kAll.begin(), value_names::kAll.end());
    for (RuleList rules : {RuleList(kTerrainPlacementRules), RuleList(kCInstanceRules),
                           RuleList(kCAnimalRules), RuleList(kPlayerRules)})
        for (const ValueRule& rule : rules)
            used.push_back(rule.displayName);
    for (std::string_view name : used)
        EXPECT_TRUE(known.contains(std::string(name))) << name;
}

} // namespace
} // namespace ardunel
