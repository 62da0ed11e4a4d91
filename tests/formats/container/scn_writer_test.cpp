/*
 * Checks the small scene file that stores the path of a geometry file, from its byte layout to the
 * rules for the path. BuildScn is given a path in its final form and returns bytes or nothing,
 * whereas WriteScn takes a Unix path, turns it into the one Wine shows and writes the file. The
 * section has a fixed size, so the path's length in stored bytes decides whether it fits, and
 * characters outside Windows-1252 are refused. A refused write must leave an existing file as it
 * was. The last table checks the path conversion by itself.
 */
#include "formats/container/container.h"
#include "platform/windows_path.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <optional>

namespace ardunel {
namespace {

using test::kQuiet;
using test::WordAt;

TEST(ScnWriter, LaysOutTheOneSection) {
    auto bytes = BuildScn("c:\\l\\be.grf", kQuiet);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 1447u);
    // The numbers depend on each other: the name table starts at 1428 and takes 19 bytes, which
    // gives the total of 1447.
    const uint32_t header[] = {0x0ACEBABE, 1447, 1, 1, 19, 1428, 0, 12, 10, 0, 0, 0};
    for (size_t i = 0; i < 12; ++i)
        EXPECT_EQ(WordAt(*bytes, i * 4), header[i]) << "header word " << i;
    // The section starts at 80, right after the one 32-byte directory entry, and its 1348 bytes
    // end at 1428, where the name table begins.
    const uint32_t entry[] = {0x00A00000, 0, 80, 1348, 0, 0, 0x80000000, 0x80000000};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(WordAt(*bytes, 48 + i * 4), entry[i]) << "entry word " << i;
    EXPECT_EQ(WordAt(*bytes, 80), 0x16u);
    // The path follows a 4-byte word and has 11 characters, so it ends at 95. The rest of the
    // section must be 0, which also ends the string.
    EXPECT_EQ(std::string(bytes->begin() + 84, bytes->begin() + 95), "c:\\l\\be.grf");
    EXPECT_TRUE(
        std::all_of(bytes->begin() + 95, bytes->begin() + 1428, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(WordAt(*bytes, 1428), 0x00A00000u);
    EXPECT_EQ(WordAt(*bytes, 1432), 7u);
    EXPECT_EQ(WordAt(*bytes, 1436), 1u);
    // The length word of 7 counts the 0 byte after the six letters, so the 12-byte head plus 7
    // gives the 19 bytes in the header.
    EXPECT_EQ(std::string(bytes->begin() + 1440, bytes->end()), std::string("Header\0", 7));
}

TEST(ScnWriter, DifferentPathsDifferOnlyInsideTheSection) {
    auto a = BuildScn("c:\\l\\be.grf", kQuiet);
    auto b = BuildScn("Z:\\home\\maker\\levels\\valley\\valley.grf", kQuiet);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size(), b->size());
    for (size_t i = 0; i < a->size(); ++i) {
        if ((*a)[i] != (*b)[i]) {
            // Bytes 84 to 1427 are the room for the path, so a longer path may not change any
            // size, offset or name.
            EXPECT_GE(i, 84u);
            EXPECT_LT(i, 1428u);
        }
    }
}

TEST(ScnWriter, RefusesAPathThatDoesNotFit) {
    // The room is 1348 - 4 = 1344 bytes, and one is needed for the closing 0, which leaves 1343
    // for the path.
    EXPECT_TRUE(BuildScn(std::string(kMaxScnGrfPathLength, 'a'), kQuiet));
    EXPECT_FALSE(BuildScn(std::string(kMaxScnGrfPathLength + 1, 'a'), kQuiet));

    test::TempDir dir;
    std::string scn = dir.Write("level.scn", std::string("old"));
    EXPECT_FALSE(WriteScn(scn, "/" + std::string(2000, 'a'), kQuiet));
    // The old text must survive, so the path has to be checked before the file is opened for
    // writing.
    EXPECT_EQ(test::ReadFileText(scn), "old");
}

TEST(ScnWriter, StoresTheGeometryPathAsWineSeesIt) {
    test::TempDir dir;
    std::string scn = dir.File("level.scn");
    ASSERT_TRUE(WriteScn(scn, dir.File("level.grf"), kQuiet));
    auto bytes = test::ReadFileBytes(scn);
    ASSERT_EQ(bytes.size(), 1447u);
    // Reading stops at the first 0 byte, so this takes the path without the padding behind it.
    std::string stored(reinterpret_cast<const char*>(&bytes[84]));
    EXPECT_EQ(stored, WindowsPathForWine(dir.File("level.grf")));
    // Holds as long as the temporary folder is not below a folder named like drive_c, which would
    // give another drive letter.
    EXPECT_EQ(stored.substr(0, 3), "Z:\\");
}

// The stored path, read back from the section up to its 0 byte.
std::string StoredPath(const std::vector<uint8_t>& scn) {
    return std::string(reinterpret_cast<const char*>(&scn[84]));
}

// The game reads the path in Windows-1252; a path that is not UTF-8 is taken to be in a
// single-byte code page already.
TEST(ScnWriter, StoresThePathInTheGamesCodePage) {
    const std::string eAcute = "\xC3\xA9";
    std::string longestUtf8 = "Z:\\";
    std::string longestStored = "Z:\\";
    // Adds 1340 characters to the three of the drive prefix. The UTF-8 text is 3 + 2680 = 2683
    // bytes long, but the stored one is exactly 1343 and fits; one more letter makes it 1344.
    for (size_t i = longestUtf8.size(); i < kMaxScnGrfPathLength; ++i) {
        longestUtf8 += eAcute;
        longestStored += '\xE9';
    }
    // An empty stored value means the path must be refused. In the Latin-1 case the lone byte E9
    // is not valid UTF-8, so it is kept as it is.
    struct {
        const char* label;
        std::string forGame;
        std::optional<std::string> stored;
    } const cases[] = {
        {"ASCII", "Z:\\levels\\be.grf", "Z:\\levels\\be.grf"},
        {"e acute as one byte", "Z:\\caf" + eAcute + "\\be.grf", "Z:\\caf\xE9\\be.grf"},
        {"euro sign", "Z:\\\xE2\x82\xAC\\be.grf", "Z:\\\x80\\be.grf"},
        {"Latin-1 kept", "Z:\\caf\xE9\\be.grf", "Z:\\caf\xE9\\be.grf"},
        {"CJK refused", "Z:\\\xE4\xB8\xAD\\be.grf", std::nullopt},
        {"the length counts stored bytes", longestUtf8, longestStored},
        {"one more does not fit", longestUtf8 + "a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto bytes = BuildScn(c.forGame, kQuiet);
        // Must stop the test on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(bytes.has_value(), c.stored.has_value());
        if (bytes) {
            EXPECT_EQ(bytes->size(), 1447u);
            EXPECT_EQ(StoredPath(*bytes), *c.stored);
        }
    }
}

TEST(ScnWriter, SaysWhyAPathCannotBeStored) {
    std::string problem;
    EXPECT_FALSE(StoredGrfPath("Z:\\\xE4\xB8\xAD\\be.grf", &problem));
    EXPECT_EQ(problem,
              "it holds the character U+4E2D, which the game's code page (Windows-1252) does not "
              "have");
    // The same string is used again, so this also shows that a new message replaces the old one.
    EXPECT_FALSE(StoredGrfPath(std::string(1400, 'a'), &problem));
    EXPECT_EQ(problem, "it is 1400 bytes long, and a scene file holds at most 1343");
}

TEST(ScnWriter, WritesADirectoryNameInTheGamesCodePageAndRefusesOneItLacks) {
    test::TempDir dir;
    std::string scn = dir.File("level.scn");
    ASSERT_TRUE(WriteScn(scn, dir.File("caf\xC3\xA9/level.grf"), kQuiet));
    // The expected value is made from a path that already has the single byte E9, so the
    // conversion to the code page is checked apart from the change to a Windows path.
    EXPECT_EQ(StoredPath(test::ReadFileBytes(scn)),
              WindowsPathForWine(dir.File("caf\xE9/level.grf")));

    dir.Write("level.scn", std::string("old"));
    EXPECT_FALSE(WriteScn(scn, dir.File("\xE4\xB8\xAD/level.grf"), kQuiet));
    EXPECT_EQ(test::ReadFileText(scn), "old");
}

// A folder counts as a drive only if its whole name is drive_ and a single letter; what follows it
// becomes the path on that drive, with the letter in upper case. Other Unix paths go below Z:. A
// path that already starts with a drive keeps its letter as written and has its slashes turned.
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
