/*
 * Runs the extract subcommand on small levels and checks which outputs it refuses and when it
 * replaces a file that exists. Each case builds its own level, takes a LevelSnapshot, runs the
 * command in the level's directory and compares a second snapshot with the first. That comparison
 * must hold after a successful extraction as well as after a refused one.
 */
#include "cli_runner.h"
#include "support/texture_level.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

// A level whose one mesh "a" is placed as "a", with a link to its geometry file and a file
// "other.grf" beside it.
std::unique_ptr<test::TextureLevel> MakeLevel() {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("a", {{"wall.bmp", "", ""}}));
    test::TextureLevel::Options options;
    options.withSpz = false;
    auto level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
    std::filesystem::create_symlink(level->Files().grfPath, level->Dir().File("link.grf"));
    level->Dir().Write("other.grf", "keep me");
    return level;
}

// The level's own files, without the files beside them that an extraction may write.
test::FileSnapshot LevelSnapshot(const test::TextureLevel& level) {
    test::FileSnapshot files = level.Snapshot();
    // These are files a case may create or replace on purpose, so a snapshot that kept them would
    // differ after a successful run.
    for (const char* other : {"link.grf", "other.grf", "a.grf", "new.grf"})
        files.erase(level.Dir().File(other));
    return files;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(ExtractCommand, NeverWritesOverTheLevelsFiles) {
    // Besides plain names, the list reaches the geometry file through a symlink and through a "./"
    // prefix with other letter case. The run passes --force, so a refusal can't come from the
    // check for existing files, which exits with 4 instead of 1.
    for (const char* output :
         {"level.grf", "link.grf", "level.scn", "./LEVEL.GRF", "level-130.pid", "level-130.swp"}) {
        SCOPED_TRACE(output);
        auto level = MakeLevel();
        test::FileSnapshot before = LevelSnapshot(*level);
        auto result = test::RunCli(level->Dir().Path(),
                                   std::string("extract level.scn a --force -o ") + output);
        EXPECT_EQ(result.exitCode, 1) << result.output;
        EXPECT_TRUE(Contains(result.output,
                             std::string("ERROR: \"") + output + "\" is one of the level's files"))
            << result.output;
        EXPECT_TRUE(Contains(result.output, "\nfailed.\n")) << result.output;
        EXPECT_EQ(LevelSnapshot(*level), before);
        // LevelSnapshot drops link.grf, so only this line notices a link replaced by a regular
        // file.
        EXPECT_TRUE(std::filesystem::is_symlink(level->Dir().File("link.grf")));
    }
}

TEST(ExtractCommand, AnExistingFileIsReplacedOnlyWithForce) {
    struct Case {
        const char* arguments;
        const char* output;
        int exitCode;
        // True when the output no longer reads "keep me", which includes new.grf, a file that
        // didn't exist before.
        bool replaced;
    };
    const Case cases[] = {
        {"-o other.grf", "other.grf", 4, false},
        {"-o other.grf --force", "other.grf", 0, true},
        {"", "a.grf", 4, false}, // the default output, named after the model
        {"--force", "a.grf", 0, true},
        {"-o new.grf", "new.grf", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        auto level = MakeLevel();
        // MakeLevel gave other.grf the same text, so one comparison with "keep me" serves both
        // existing outputs.
        level->Dir().Write("a.grf", "keep me");
        std::filesystem::remove(level->Dir().File("new.grf"));
        test::FileSnapshot before = LevelSnapshot(*level);
        auto result =
            test::RunCli(level->Dir().Path(), std::string("extract level.scn a ") + c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_EQ(test::ReadFileText(level->Dir().File(c.output)) != "keep me", c.replaced);
        EXPECT_EQ(Contains(result.output, "use --force"), !c.replaced) << result.output;
        EXPECT_EQ(Contains(result.output, "\ndone.\n"), c.replaced) << result.output;
        EXPECT_EQ(LevelSnapshot(*level), before);
    }
}

} // namespace
} // namespace ardunel
