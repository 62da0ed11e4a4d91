#include "cli_runner.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_id.h"
#include "platform/file_system.h"
#include "support/text_model.h"
#include "support/texture_level.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace ardunel {
namespace {

constexpr uint32_t kBlock = 0x20000;
constexpr uint32_t kPrimarySize = 0x400000;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// A level whose one mesh "Floor" (placed as "Floor") names floor.bmp and wall.bmp, and beside it
// a model directory "textures/" with:
//   crate.grf  the mesh "Crate" textured with crate.bmp, placed as "Crate";
//   box.tpm    the mesh "Box", placed as "Box";
//   crate.bmp, floor.bmp and wall.bmp, 8-bit bitmaps.
class SaveOutcomesTest : public ::testing::Test {
protected:
    void SetUp() override { MakeLevel(/*texturesInStore=*/true); }

    // Without its textures in the store, the level gives update-swp something to add.
    void MakeLevel(bool texturesInStore) {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(
            test::TexturedMesh("Floor", {{"floor.bmp", "", ""}, {"wall.bmp", "", ""}}));
        test::TextureLevel::Options options;
        options.directory.primarySize = kPrimarySize;
        options.directory.primaryUsed = kBlock;
        options.swpSize = kBlock;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->WriteBitmap("floor.bmp", test::PatternBitmap(16, 16, 2));
        level->WriteBitmap("wall.bmp", test::PatternBitmap(16, 16, 2));
        if (texturesInStore) {
            EXPECT_EQ(Run("update-swp level.scn textures").exitCode,
                      test::kExitSavedIncompleteLevel);
        }
        level->WriteBitmap("crate.bmp", test::PatternBitmap(64, 64, 1));
        WriteModel("crate.grf", {"Crate"});
        level->Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));
        std::filesystem::create_directories(level->Dir().File("out"));
    }

    // A geometry file with one mesh per name, textured as the level's mesh of that name would
    // be, the first of them placed under its own name.
    void WriteModel(const std::string& file, const std::vector<std::string>& names) {
        Scene model;
        for (const std::string& name : names) {
            std::vector<Material> materials;
            if (name == "Crate")
                materials = {{"crate.bmp", "", ""}};
            else
                materials = {{"floor.bmp", "", ""}, {"wall.bmp", "", ""}};
            model.meshes.push_back(test::TexturedMesh(name, std::move(materials)));
        }
        auto instance = std::make_unique<Instance>();
        instance->name = names.front();
        instance->mesh = model.meshes.front().get();
        model.instances.push_back(std::move(instance));
        ASSERT_TRUE(WriteGrf(model, level->TextureDir() + file, Diagnostics()));
    }

    test::CliResult Run(const std::string& arguments) {
        return test::RunCli(level->Dir().Path(), arguments);
    }

    test::FileSnapshot Tree() const { return test::SnapshotTree(level->Dir().Path()); }

    std::unique_ptr<test::TextureLevel> level;
};

// Runs that write nothing: the exit code says why, and so does the message. Every file below the
// level's directory (the models, the extraction's output directory, backups, lock and journal
// included) keeps its bytes and its time.
TEST_F(SaveOutcomesTest, RunsThatWriteNothingSayWhyInTheirExitCode) {
    struct Case {
        const char* name;
        std::function<void()> prepare; // may be empty
        const char* arguments;
        int exitCode;
        const char* message;
    };
    auto noTexturesInStore = [this] { MakeLevel(false); };
    auto missingBitmap = [this] { std::filesystem::remove(level->TextureDir() + "crate.bmp"); };
    const Case cases[] = {
        // Nothing the user asked for could be done.
        {"missing model file",
         {},
         "import level.scn textures/nothing.3ds --yes",
         1,
         "ERROR: The model file \"textures/nothing.3ds\" does not exist; nothing was imported.\n"},
        {"directory named as a model file",
         {},
         "import level.scn textures --yes",
         1,
         "ERROR: \"./textures\" is a directory, not a model file: name a model file in it, or "
         "import every model file in it (--dir). Nothing was imported.\n"},
        {"directory without model files",
         [this] { std::filesystem::create_directories(level->Dir().File("empty")); },
         "import level.scn empty --dir --yes", 1,
         "ERROR: The directory \"./empty/\" holds no model files (.grf, .3ds, .tpm, .gltf, .glb, "
         ".obj, .fbx, .dae); nothing was "
         "imported.\n"},
        {"missing import directory",
         {},
         "import level.scn nowhere/crate.grf --dir --yes",
         1,
         "ERROR: The directory \"nowhere/\" does not exist; nothing was imported.\n"},
        {"no model file loads",
         [this] { level->Dir().Write("textures/broken.3ds", std::string(64, '\x4d')); },
         "import level.scn textures/broken.3ds --yes", 1,
         // One ERROR for the file, with its reason; the last line only says what came of it.
         "ERROR: could not load 3DS file \"textures/broken.3ds\": it is cut short. "
         "(skipping)\nNo model file could be loaded; nothing was imported.\n"},
        {"model file without objects",
         [this] { level->Dir().Write("textures/empty.tpm", std::string()); },
         "import level.scn textures/empty.tpm --yes", 1,
         "WARNING: \"textures/empty.tpm\" holds no objects; nothing was imported from it.\n"
         "ERROR: The model files held no objects; nothing was imported.\n"},
        {"missing texture directory", noTexturesInStore, "update-swp level.scn nowhere --yes", 1,
         "ERROR: The texture directory \"nowhere/\" does not exist; no textures were added.\n"},
        // --no answers the question, or stops where it would be asked.
        {"import --no",
         {},
         "import level.scn textures/crate.grf --no",
         4,
         "Save level canceled.\n"},
        {"update-swp --no", noTexturesInStore, "update-swp level.scn textures --no", 4,
         "Save level canceled.\n"},
        // --strict refuses after a WARNING, before the question and whatever answers it.
        {"import --strict", missingBitmap, "import level.scn textures/crate.grf --yes --strict", 6,
         "ERROR: WARNING or ERROR lines were logged above and the save is --strict: nothing was "
         "saved.\n"},
        {"update-swp --strict",
         [this] {
             MakeLevel(false);
             std::filesystem::remove(level->TextureDir() + "wall.bmp");
         },
         "update-swp level.scn textures --yes --strict", 6, "the save is --strict"},
        {"strict dry run", missingBitmap, "import level.scn textures/crate.grf --dry-run --strict",
         6, "the save is --strict: nothing was saved.\n"},
        // A dry run goes as far as the save and stops there.
        {"import --dry-run",
         {},
         "import level.scn textures/crate.grf --dry-run",
         0,
         "\nDry run: nothing was written.\n"},
        {"update-swp --dry-run", noTexturesInStore, "update-swp level.scn textures --dry-run", 0,
         "\nDry run: nothing was written.\n"},
        {"extract --dry-run",
         {},
         "extract level.scn Floor -o out/floor.grf --dry-run",
         0,
         "Dry run: \"out/floor.grf\" would be written, "},
        {"extract --dry-run over a file",
         [this] { level->Dir().Write("out/floor.grf", "keep me"); },
         "extract level.scn Floor -o out/floor.grf --force --dry-run", 0,
         "Dry run: \"out/floor.grf\" (7 bytes) would be replaced by "},
        {"extract --dry-run over a file without --force",
         [this] { level->Dir().Write("out/floor.grf", "keep me"); },
         "extract level.scn Floor -o out/floor.grf --dry-run", 4, "use --force"},
        // A committed journal is finished only by a run that may write.
        {"dry run at an interrupted save",
         [this] { level->Dir().Write(".level.ardunel-journal", "half done"); },
         "import level.scn textures/crate.grf --dry-run", 4,
         "a dry run writes nothing; run once without --dry-run to finish it."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevel(true);
        if (c.prepare)
            c.prepare();
        const test::FileSnapshot before = Tree();
        auto result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.message)) << result.output;
        EXPECT_EQ(Tree(), before);
        // Nothing is asked in a dry run, and nothing is left unanswered.
        EXPECT_FALSE(Contains(result.output, "needs an answer")) << result.output;
    }
}

// A save that went ahead after ERROR lines ends with its own code, and so does one whose level
// the verification after the save finds ERROR lines in (this level has no sky, terrain placement
// or player).
TEST_F(SaveOutcomesTest, ASaveAfterErrorLinesExitsFive) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        const char* arguments;
        int exitCode;
    };
    const Case cases[] = {
        {"clean import into an incomplete level",
         {},
         "import level.scn textures/crate.grf --yes",
         test::kExitSavedIncompleteLevel},
        {"import with a damaged model file",
         [this] { level->Dir().Write("textures/broken.3ds", std::string(64, '\x4d')); },
         "import level.scn textures/crate.grf --dir --yes", 5},
        {"update-swp with a damaged bitmap",
         [this] {
             MakeLevel(false);
             level->Dir().Write("textures/wall.bmp", std::string("not a bitmap"));
         },
         "update-swp level.scn textures --yes", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevel(true);
        if (c.prepare)
            c.prepare();
        const test::FileSnapshot before = level->Snapshot();
        auto result = Run(c.arguments);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, "\ndone.\n")) << result.output;
        EXPECT_NE(level->Snapshot(), before);
        const std::string beforeSave = result.output.substr(0, result.output.find("done."));
        // Here the ERROR lines before the save come from the damaged files; the clean import's
        // come only from the verification after it.
        EXPECT_EQ(Contains(beforeSave, "ERROR"), c.prepare != nullptr) << result.output;
    }
}

// A directory named for --dir is the directory meant, with or without its trailing separator.
TEST_F(SaveOutcomesTest, DirImportTakesADirectoryNamedWithoutItsSeparator) {
    auto result = Run("import level.scn textures --dir --yes");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    Scene saved;
    ASSERT_TRUE(LoadScene(saved, level->Files().grfPath, Diagnostics()));
    std::vector<std::string> names;
    for (const auto& instance : saved.instances)
        names.push_back(instance->name);
    EXPECT_EQ(names, (std::vector<std::string>{"Floor", "Crate", "Box"}));
}

std::vector<std::string> SummaryLines(const std::string& output) {
    size_t start = output.find("Changes to save:\n");
    size_t end = output.find("\n\n", start);
    std::vector<std::string> lines;
    if (start == std::string::npos || end == std::string::npos)
        return lines;
    std::istringstream block(output.substr(start, end - start));
    for (std::string line; std::getline(block, line);)
        lines.push_back(line);
    return lines;
}

std::string FileLine(const std::string& path, uint64_t before, uint64_t after) {
    return "    " + path + ": " + std::to_string(before) + " -> " + std::to_string(after) +
           " bytes";
}

// One mesh added, one replaced, one instance and one texture added: the summary of the dry run
// says so line by line, and the save that follows makes exactly the files it announced.
TEST_F(SaveOutcomesTest, TheSummarySaysWhatTheSaveChanges) {
    WriteModel("model.grf", {"Crate", "Floor"});
    const std::string arguments =
        "import level.scn textures/model.grf --replace-meshes --replace-textures no ";
    auto dryRun = Run(arguments + "--dry-run");
    ASSERT_EQ(dryRun.exitCode, 0) << dryRun.output;
    const std::vector<std::string> lines = SummaryLines(dryRun.output);
    ASSERT_EQ(lines.size(), 13u) << dryRun.output;

    const auto sizeOf = [](const std::string& path) { return FileSize(path).value_or(0); };
    const LevelFiles files = level->Files();
    const uint64_t pidBefore = sizeOf(files.pidPath);
    const uint64_t swpBefore = sizeOf(files.swpPath);
    const uint64_t grfBefore = sizeOf(files.grfPath);
    const uint64_t scnBefore = sizeOf(files.scnPath);
    auto saved = Run(arguments + "--yes");
    ASSERT_EQ(saved.exitCode, test::kExitSavedIncompleteLevel) << saved.output;
    EXPECT_EQ(SummaryLines(saved.output), lines) << "the question follows the same summary";

    // The 64 x 64 crate goes to the first page pair after the primary space; its palette is the
    // level's second. Both as the saved texture directory has them.
    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, files.pidPath));
    const TextureId crate = MakeTextureId(1.0f, "crate.bmp", "");
    const auto entry = std::find_if(directory.entries.begin(), directory.entries.end(),
                                    [crate](const PidEntry& e) { return e.id == crate; });
    ASSERT_NE(entry, directory.entries.end());
    EXPECT_EQ(entry->swpOffset, kPrimarySize);
    EXPECT_EQ(entry->paletteIndex, 1);
    EXPECT_EQ(directory.palettes.size(), 2u);
    EXPECT_EQ(directory.primaryUsed, 2 * kBlock);

    const std::vector<std::string> expected = {
        "Changes to save:",
        "  Meshes added (1): Crate",
        "  Meshes replaced (1): Floor",
        "  Instances added (1): Crate",
        "  Textures added (1):",
        "    crate.bmp: 64x64, 4 levels, page 64 (SWP offset 0x00400000), palette 1",
        "  Primary texture space: used 0.3MB of 4.2MB before, 0.3MB after",
        "  Palettes: used 1 of 98 before, 2 after",
        "  Files:",
        FileLine("./level-130.pid", pidBefore, sizeOf(files.pidPath)),
        "",
        FileLine("./level.grf", grfBefore, sizeOf(files.grfPath)),
        FileLine("./level.scn", scnBefore, sizeOf(files.scnPath)),
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        if (i == 10)
            continue; // the texture pages' line, checked below
        EXPECT_EQ(lines[i], expected[i]) << i;
    }
    // The pages are written in place: at least every pixel of the crate's four levels, and they
    // grow to whole blocks.
    const std::string swpLine = lines[10];
    const std::string swpPrefix = "    ./level-130.swp: ";
    ASSERT_TRUE(swpLine.starts_with(swpPrefix)) << swpLine;
    EXPECT_TRUE(swpLine.ends_with(" bytes written, " + std::to_string(swpBefore) + " -> " +
                                  std::to_string(sizeOf(files.swpPath)) + " bytes"))
        << swpLine;
    EXPECT_GE(std::stoull(swpLine.substr(swpPrefix.size())), 64u * 64 + 32 * 32 + 16 * 16 + 8 * 8);
}

} // namespace
} // namespace ardunel
