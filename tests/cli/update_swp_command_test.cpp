/*
 * Runs update-swp on levels built by MakeLevel and checks the exit code, the messages and what
 * became of the level's files. A snapshot taken just before a run and compared after it tells a
 * save from a run that left everything alone. The size of the primary texture space decides
 * whether the new textures fit: 0x400000 leaves room for them, two blocks do not.
 */
#include "cli_runner.h"
#include "formats/textures/pid_reader.h"
#include "support/texture_level.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

constexpr uint32_t kBlock = 0x20000;

// A level without an SPZ (whose pages would lie in the game's installation) naming two
// textures, with both bitmaps in its "textures" directory.
std::unique_ptr<test::TextureLevel> MakeLevel(uint32_t primarySize) {
    // The first material's name carries a directory and a backslash, while its bitmap is written
    // below as plain wall.bmp; the command is expected to match the two.
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(
        test::TexturedMesh("a", {{"textures\\wall.bmp", "", ""}, {"floor.bmp", "", ""}}));
    test::TextureLevel::Options options;
    options.directory.primarySize = primarySize;
    // The first block counts as taken, and the pages file is just that long. Of 0x400000 bytes,
    // which are 32 blocks, 31 are left for new textures; of two blocks, one is left.
    options.directory.primaryUsed = kBlock;
    options.swpSize = kBlock;
    options.withSpz = false;
    auto level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
    // The sizes fix how many entries a save adds: sides 64, 32, 16 and 8 make four levels, sides
    // 16 and 8 make two.
    level->WriteBitmap("wall.bmp", test::PatternBitmap(64, 64, 1));
    level->WriteBitmap("floor.bmp", test::PatternBitmap(16, 16, 2));
    return level;
}

// A failed read is recorded with EXPECT, as ASSERT cannot be used in a function that returns a
// value; the count then comes from whatever the directory holds.
size_t EntryCount(const test::TextureLevel& level) {
    PidDirectory directory;
    EXPECT_TRUE(ReadPid(directory, level.Files().pidPath));
    return directory.entries.size();
}

TEST(UpdateSwpCommand, AddsTheMissingTexturesOnceAndExitsZero) {
    auto level = MakeLevel(0x400000);
    // The directory may be given without its separator.
    std::string directory = level->TextureDir();
    directory.pop_back();
    auto result = test::RunCli(level->Dir().Path(), "update-swp level.scn '" + directory + "'");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    // The expected path has the separator again although the argument lacked it, so the command
    // must put it back before joining the file name.
    EXPECT_NE(result.output.find("  Added Texture: " + level->TextureDir() + "wall.bmp \n"),
              std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\ndone.\n"), std::string::npos);
    // 4 levels of wall.bmp, 2 of floor.bmp and the packing record.
    EXPECT_EQ(EntryCount(*level), 7u);

    // Taken after the first save, so the second run is compared with a level that already has both
    // textures. It exits with 0 rather than the code of a saved incomplete level because it saves
    // nothing.
    test::FileSnapshot before = level->Snapshot();
    result = test::RunCli(level->Dir().Path(), "update-swp level.scn textures");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("\nNo new textures to add to level.\n"), std::string::npos);
    EXPECT_EQ(level->Snapshot(), before);
}

// After problems the save question is answered by a flag; without problems there is no
// question, and --no still stops before the save.
TEST(UpdateSwpCommand, TheSaveFlagsDecideWithAndWithoutProblems) {
    struct Case {
        bool problems; // a bitmap the level names is missing
        const char* flag;
        int exitCode;
        bool saved;
        const char* output;
    };
    // An empty flag gives opposite results: with problems the run stops with code 4 for want of an
    // answer, without them it saves.
    const Case cases[] = {
        {true, "", 4, false, "needs an answer: use --yes or --no"},
        {true, "--no", 4, false, "Save level canceled.\n"},
        {true, "--yes", test::kExitSavedIncompleteLevel, true, "\ndone.\n"},
        {false, "--no", 4, false, "\nSave level canceled.\n"},
        {false, "--yes", test::kExitSavedIncompleteLevel, true, "\ndone.\n"},
        {false, "", test::kExitSavedIncompleteLevel, true, "\ndone.\n"},
    };
    // Each case needs a fresh level, since after a save there would be no textures left to add.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.problems ? "problems " : "clean ") + c.flag);
        auto level = MakeLevel(0x400000);
        // Only floor.bmp goes; wall.bmp can still be added, so there is something to save with
        // --yes.
        if (c.problems)
            std::filesystem::remove(level->TextureDir() + "floor.bmp");
        test::FileSnapshot before = level->Snapshot();
        auto result = test::RunCli(level->Dir().Path(),
                                   std::string("update-swp level.scn textures ") + c.flag);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        // Compared with the flag in both directions: the warning must appear with problems and
        // must be absent without them.
        EXPECT_EQ(result.output.find("WARNING: could not find \"floor.bmp\"") != std::string::npos,
                  c.problems)
            << result.output;
        EXPECT_EQ(result.output.find("There were NOTEs") != std::string::npos, c.problems)
            << result.output;
        EXPECT_NE(result.output.find(c.output), std::string::npos) << result.output;
        EXPECT_EQ(level->Snapshot() == before, !c.saved);
    }
}

TEST(UpdateSwpCommand, OutOfTextureSpaceExitsThreeAndChangesNothing) {
    // A single block of primary space holds no page for the small mip levels.
    auto level = MakeLevel(2 * kBlock);
    // The run below passes --yes, so exit code 3 can only come from the lack of space and not from
    // a question left open, which would give 4.
    test::FileSnapshot before = level->Snapshot();
    auto result = test::RunCli(level->Dir().Path(), "update-swp level.scn textures --yes");
    EXPECT_EQ(result.exitCode, 3) << result.output;
    // Both the message box and the log say so.
    EXPECT_NE(result.output.find("ERROR: Ran out of texture space (firstPacker).\nPlease start "
                                 "again"),
              std::string::npos)
        << result.output;
    // Both messages begin alike; the semicolon here and the full stop above keep one from matching
    // in place of the other.
    EXPECT_NE(result.output.find("ERROR: Ran out of texture space (firstPacker); the texture "
                                 "directory and pages were left as they were."),
              std::string::npos);
    EXPECT_EQ(level->Snapshot(), before);
}

TEST(UpdateSwpCommand, ALevelThatCannotBeWrittenIsRefused) {
    auto level = MakeLevel(0x400000);
    // Replaces all permission bits, leaving the owner only reading. The snapshot follows this
    // change, so it describes the level exactly as the command finds it.
    std::filesystem::permissions(level->Files().pidPath, std::filesystem::perms::owner_read);
    test::FileSnapshot before = level->Snapshot();
    auto result = test::RunCli(level->Dir().Path(), "update-swp level.scn textures");
    EXPECT_EQ(result.exitCode, 4) << result.output;
    // A canceled save also exits with 4, so the message is what shows that the read-only file was
    // the reason.
    EXPECT_NE(result.output.find("is read-only, cannot save level."), std::string::npos)
        << result.output;
    EXPECT_EQ(level->Snapshot(), before);
}

} // namespace
} // namespace ardunel
