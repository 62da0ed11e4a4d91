#include "level/change_summary.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// The figures come from the change and the files as they are: a replaced file's new length, a
// patched file's bytes written and its growth to the larger of its minimum size and its last
// write, and no old size for a file that does not exist yet.
TEST(ChangeSummary, FileFiguresFollowEachKindOfChange) {
    test::TempDir dir;
    const std::string pages = dir.Write("pages", std::string(100, 'p'));
    const std::string copied = dir.Write("copied", std::string(30, 'c'));
    LevelChange change;
    LevelFileChange replace;
    replace.path = dir.Write("replaced", std::string(10, 'r'));
    replace.bytes.assign(25, 0);
    change.files.push_back(replace);
    LevelFileChange fresh;
    fresh.path = dir.File("new");
    fresh.bytes.assign(5, 0);
    change.files.push_back(fresh);
    LevelFileChange copy;
    copy.kind = LevelFileChange::Kind::ReplaceByCopy;
    copy.path = pages;
    copy.source = copied;
    change.files.push_back(copy);
    for (uint64_t minimumSize : {0u, 400u}) {
        LevelFileChange patch;
        patch.kind = LevelFileChange::Kind::Patch;
        patch.path = pages;
        patch.minimumSize = minimumSize;
        patch.patches = {{10, std::vector<uint8_t>(20)}, {290, std::vector<uint8_t>(10)}};
        change.files.push_back(patch);
    }

    std::vector<FileChangeFigures> figures = FileChangesOf(change);
    ASSERT_EQ(figures.size(), 5u);
    EXPECT_EQ(figures[0].oldSize, 10u);
    EXPECT_EQ(figures[0].newSize, 25u);
    EXPECT_EQ(figures[1].oldSize, std::nullopt);
    EXPECT_EQ(figures[1].newSize, 5u);
    EXPECT_EQ(figures[2].newSize, 30u);
    EXPECT_FALSE(figures[2].patched);
    for (size_t i : {3u, 4u}) {
        EXPECT_TRUE(figures[i].patched);
        EXPECT_EQ(figures[i].oldSize, 100u);
        EXPECT_EQ(figures[i].bytesWritten, 30u);
    }
    EXPECT_EQ(figures[3].newSize, 300u);
    EXPECT_EQ(figures[4].newSize, 400u);
}

// The forms the summary of a real import seldom shows: a long list of names cut short, a
// replaced texture without a palette, a primary space without an end, a new file. Kinds of change
// the save does not make are left out.
TEST(ChangeSummary, FormatsEveryKindOfLine) {
    ChangeSummary summary;
    for (int i = 0; i < 22; ++i)
        summary.meshes.added.push_back("m" + std::to_string(i));
    summary.instances.replaced = {"Door01"};
    TextureChanges textures;
    textures.textures.push_back({"plain.bmp", true, 8, 8, 1, 0x60100, 7, -1});
    textures.before = {0x20000, std::nullopt, 3, 98};
    textures.after = {0x40000, std::nullopt, 3, 98};
    summary.textures = textures;
    summary.files.push_back({"./level.grf", false, std::nullopt, 1200, 0});
    summary.files.push_back({"./level-130.swp", true, 131072, 131072, 64});

    const std::vector<std::string> expected = {
        "Changes to save:",
        "  Meshes added (22): m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, "
        "m15, m16, m17, m18, m19 and 2 more",
        "  Instances replaced (1): Door01",
        "  Textures replaced (1):",
        "    plain.bmp: 8x8, 1 level, page 7 (SWP offset 0x00060100), no palette",
        "  Primary texture space: used 0.1MB (no limit) before, 0.3MB after",
        "  Palettes: used 3 of 98 before, 3 after",
        "  Files:",
        "    ./level.grf: new, 1200 bytes",
        "    ./level-130.swp: 64 bytes written, 131072 -> 131072 bytes",
    };
    EXPECT_EQ(FormatChangeSummary(summary), expected);
}

} // namespace
} // namespace ardunel
