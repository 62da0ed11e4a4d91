/*
 * Pins down the byte layout of a scene file built around one geometry path, and the translation of
 * that path into the form Wine uses. The first tests build files in memory with BuildScn and
 * compare them word by word; the later ones also go through WriteScn and read the result back from
 * a temporary directory. A table then checks WindowsPathForWine alone, whose result the stored
 * path must equal.
 */
#include "platform/windows_path.h"
#include "scene/container.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::kQuiet;
using test::WordAt;

TEST(ScnWriter, LaysOutTheOneSection) {
    auto bytes = BuildScn("c:\\l\\be.grf", kQuiet);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1447u);
    // These words depend on each other: the tail checked further down starts at 1428, and its 19
    // bytes bring the file to 1447.
    const uint32_t header[] = {0x0ACEBABE, 1447, 1, 1, 19, 1428, 0, 12, 10, 0, 0, 0};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(WordAt(*bytes, i * 4), header[i]) << "header word " << i;
    // The entry fills bytes 48 to 79 and bounds the section: 80 + 1348 = 1428, where the tail
    // begins.
    const uint32_t entry[] = {0x00A00000, 0, 80, 1348, 0, 0, 0x80000000, 0x80000000};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(WordAt(*bytes, 48 + i * 4), entry[i]) << "entry word " << i;
    EXPECT_EQ(WordAt(*bytes, 80), 0x16u);
    EXPECT_EQ(std::string(bytes->begin() + 84, bytes->begin() + 95), "c:\\l\\be.grf");
    EXPECT_TRUE(
        std::all_of(bytes->begin() + 95, bytes->begin() + 1428, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(WordAt(*bytes, 1428), 0x00A00000u);
    EXPECT_EQ(WordAt(*bytes, 1432), 7u);
    EXPECT_EQ(WordAt(*bytes, 1436), 1u);
    EXPECT_EQ(std::string(bytes->begin() + 1440, bytes->end()), std::string("Header\0", 7));
}

TEST(ScnWriter, DifferentPathsDifferOnlyInsideTheSection) {
    auto a = BuildScn("c:\\l\\be.grf", kQuiet);
    auto b = BuildScn("Z:\\home\\maker\\levels\\valley\\valley.grf", kQuiet);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), b->size());
    for (size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i] != (*b)[i]) {
            // Bytes 80 to 83, just ahead of the path, must stay equal too, so nothing there may
            // depend on the path's length.
            EXPECT_GE(i, 84u);
            EXPECT_LT(i, 1428u);
        }
    }
}

TEST(ScnWriter, RefusesAPathThatDoesNotFit) {
    EXPECT_TRUE(BuildScn(std::string(kMaxScnGrfPathLength, 'a'), kQuiet));
    EXPECT_FALSE(BuildScn(std::string(kMaxScnGrfPathLength + 1, 'a'), kQuiet));

    test::TempDir dir;
    std::string scn = dir.Write("level.scn", std::string("old"));
    // A refused path must leave a file that is already there as it was, not emptied or half
    // written.
    EXPECT_FALSE(WriteScn(scn, "/" + std::string(2000, 'a'), kQuiet));
    EXPECT_EQ(test::ReadFileText(scn), "old");
}

TEST(ScnWriter, StoresTheGeometryPathAsWineSeesIt) {
    test::TempDir dir;
    std::string scn = dir.File("level.scn");
    ASSERT_TRUE(WriteScn(scn, dir.File("level.grf"), kQuiet));
    auto bytes = test::ReadFileBytes(scn);
    ASSERT_EQ(bytes.size(), 1447u);
    // Reads up to the first zero byte, so the path has to be terminated inside the section.
    std::string stored(reinterpret_cast<const char*>(&bytes[84]));
    EXPECT_EQ(stored, WindowsPathForWine(dir.File("level.grf")));
    EXPECT_EQ(stored.substr(0, 3), "Z:\\");
}

TEST(WindowsPathForWine, Table) {
    struct {
        const char* path;
        const char* expected;
    } const cases[] = {
        {"/home/maker/.wine/drive_c/Games/Kestrune/levels/be.grf",
         "C:\\Games\\Kestrune\\levels\\be.grf"},
        {"/home/maker/prefix/drive_d/be.grf", "D:\\be.grf"},
        {"/srv/levels/be.grf", "Z:\\srv\\levels\\be.grf"},
        {"/srv/my_drive_c/be.grf", "Z:\\srv\\my_drive_c\\be.grf"}, // not a drive folder
        {"/srv/drive_cd/be.grf", "Z:\\srv\\drive_cd\\be.grf"},     // nor this
        {"/srv/drive_1/be.grf", "Z:\\srv\\drive_1\\be.grf"},       // nor this
        {"c:\\l\\be.grf", "c:\\l\\be.grf"},                        // already Windows
        {"C:/l/be.grf", "C:\\l\\be.grf"},
        {"/", "Z:\\"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowsPathForWine(c.path), c.expected) << c.path;
}

} // namespace
} // namespace ardunel
