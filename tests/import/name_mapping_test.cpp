/*
 * Checks how lines of old and new names become a NameMapping and how names are looked up in it.
 * Parsing fills two maps, one keyed by the name as written and one by its lower-case form; mesh
 * names use the first, texture names the second. ReadNameMapping takes the same text from a file
 * and reports to the log.
 */
#include "actions/context.h"
#include "import/name_mapping.h"
#include "support/finishes_within.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

using Names = std::map<std::string, std::string>;

// Leading blanks are skipped, the first run of spaces or tabs ends the key, and the rest, trimmed
// at its end, is the new name, which may contain spaces. Lines without a new name are ignored, and
// a later line for the same key wins: Door01 ends as Back Door.
TEST(NameMapping, OneEntryPerLine) {
    NameMapping mapping;
    ParseNameMapping("Door01\tFront Door  \n"
                     "  \t BOX   Crate\n"
                     "OnlyAKey\n"
                     "OnlyAKeyAndBlanks \t\n"
                     "\n"
                     "   \n"
                     "Door01 Back Door\n"
                     "Last\tline without break",
                     mapping);
    EXPECT_EQ(mapping.exactNames,
              (Names{{"BOX", "Crate"}, {"Door01", "Back Door"}, {"Last", "line without break"}}));
    EXPECT_EQ(mapping.lowerNames,
              (Names{{"box", "Crate"}, {"door01", "Back Door"}, {"last", "line without break"}}));
}

TEST(NameMapping, MeshNamesExactlyTextureNamesInAnyCase) {
    NameMapping mapping;
    ParseNameMapping("wall.bmp\tstone_wall.bmp\nBox\tCrate\n", mapping);
    EXPECT_EQ(MapTextureName(mapping, "WALL.BMP"), "stone_wall.bmp");
    EXPECT_EQ(MapTextureName(mapping, "wall.bmp"), "stone_wall.bmp");
    EXPECT_EQ(MapName(mapping, "Box"), "Crate");
    // An empty result means that no entry matched.
    EXPECT_EQ(MapName(mapping, "BOX"), "");
    EXPECT_EQ(MapName(mapping, "WALL.BMP"), "");
    EXPECT_EQ(MapTextureName(mapping, "other.bmp"), "");
}

TEST(NameMapping, ReadsTheFileWhenThereIsOne) {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    ctx.log.SetWindowOpen(true);
    test::TempDir dir;
    std::string path = dir.Write("Model.names.txt", "Box\tCrate\r\nLid Top\r\n");
    NameMapping mapping;
    ReadNameMapping(ctx.report, mapping, path);
    EXPECT_EQ(mapping.exactNames, (Names{{"Box", "Crate"}, {"Lid", "Top"}}));
    EXPECT_EQ(ui.WindowTextPlain(), "File: \"" + path + "\"\n");

    // A missing file is no problem: nothing is logged and the two entries already read stay.
    ReadNameMapping(ctx.report, mapping, dir.File("Other.names.txt"));
    EXPECT_EQ(mapping.exactNames.size(), 2u);
    EXPECT_EQ(ui.WindowTextPlain(), "File: \"" + path + "\"\n");
    EXPECT_FALSE(ctx.problemsLogged);
}

TEST(NameMapping, ANamesFileThatIsAFifoIsRefusedByName) {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    ctx.log.SetWindowOpen(true);
    test::TempDir dir;
    std::string path = dir.File("Model.names.txt");
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here,
    // hence the time limit below.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    NameMapping mapping;
    ASSERT_TRUE(test::FinishesWithin(10, [&] {
        ReadNameMapping(ctx.report, mapping, path);
        return true;
    }));
    ReadNameMapping(ctx.report, mapping, path);
    EXPECT_TRUE(mapping.exactNames.empty());
    EXPECT_EQ(ui.WindowTextPlain(),
              "      WARNING: names file \"" + path + "\" is a FIFO, not a file.\n");
    EXPECT_TRUE(ctx.problemsLogged);
}

} // namespace
} // namespace ardunel
