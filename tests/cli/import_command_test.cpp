#include "cli/exit_codes.h"
#include "cli_runner.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_id.h"
#include "model/value.h"
#include "platform/file_system.h"
#include "support/assimp_scene.h"
#include "support/text_model.h"
#include "support/texture_checks.h"
#include "support/texture_level.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace ardunel {
namespace {

constexpr uint32_t kBlock = 0x20000;
const test::TestBitmap kCrateBitmap = test::PatternBitmap(64, 64, 1);

// A level holding one mesh "Floor" textured with floor.bmp (in its texture directory), and a
// model directory ("textures/", beside the level) with:
//   crate.grf  the mesh "Crate" textured with crate.bmp, placed as "Crate" at (1, 2, 3);
//   box.tpm    the mesh "Box", placed as "Box" at (4, 5, 6);
//   crate.bmp  and floor.bmp, 8-bit bitmaps.
class ImportCommandTest : public ::testing::Test {
protected:
    void SetUp() override { MakeLevel(0x400000); }

    void MakeLevel(uint32_t primarySize, bool floorInStore = true) {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {{"floor.bmp", "", ""}}));
        test::TextureLevel::Options options;
        options.directory.primarySize = primarySize;
        options.directory.primaryUsed = kBlock;
        options.swpSize = kBlock;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->WriteBitmap("floor.bmp", test::PatternBitmap(16, 16, 2));
        // The level's own texture, already in its store.
        if (floorInStore) {
            EXPECT_EQ(Run("update-swp level.scn textures").exitCode,
                      test::kExitSavedIncompleteLevel);
        }
        level->WriteBitmap("crate.bmp", kCrateBitmap);
        WriteModelGrf("crate.grf", "Crate", {{"crate.bmp", "", ""}});
        WriteFile("box.tpm", test::TriangleTpm("Box", "4,5,6"));
    }

    void WriteModelGrf(const std::string& file, const std::string& name,
                       std::vector<Material> materials) {
        Scene model;
        model.meshes.push_back(test::TexturedMesh(name, std::move(materials)));
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        instance->mesh = model.meshes.back().get();
        instance->position = {1, 2, 3};
        model.instances.push_back(std::move(instance));
        ASSERT_TRUE(WriteGrf(model, level->TextureDir() + file, Diagnostics()));
    }

    void WriteFile(const std::string& file, const std::string& text) {
        level->Dir().Write("textures/" + file, text);
    }

    test::CliResult Run(const std::string& arguments) {
        return test::RunCli(level->Dir().Path(), arguments);
    }

    Scene LoadLevel() {
        Scene scene;
        EXPECT_TRUE(LoadScene(scene, level->Files().grfPath, Diagnostics()));
        return scene;
    }

    bool LevelHoldsTexture(const std::string& name) {
        PidDirectory directory;
        EXPECT_TRUE(ReadPid(directory, level->Files().pidPath));
        const TextureId id = MakeTextureId(1.0f, name, "");
        for (const PidEntry& entry : directory.entries)
            if (entry.id == id)
                return true;
        return false;
    }

    std::unique_ptr<test::TextureLevel> level;
};

const Instance* FindInstance(const Scene& scene, const std::string& name) {
    for (const auto& instance : scene.instances)
        if (instance->name == name)
            return instance.get();
    return nullptr;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST_F(ImportCommandTest, EachKindOfModelFileIsImportedSavedAndVerified) {
    struct Case {
        const char* file;
        const char* instance;
        Vector3 position;
        const char* texture; // a texture the import adds, or null
    };
    const Case cases[] = {
        {"crate.grf", "Crate", {1, 2, 3}, "crate.bmp"},
        {"box.tpm", "Box", {4, 5, 6}, nullptr},
        // Any ending other than the two is read as a 3DS file, and endings ignore case.
        {"CRATE.GRF", "Crate", {1, 2, 3}, "crate.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        MakeLevel(0x400000);
        if (std::string(c.file) == "CRATE.GRF")
            std::filesystem::rename(level->TextureDir() + "crate.grf",
                                    level->TextureDir() + "CRATE.GRF");
        auto result = Run(std::string("import level.scn textures/") + c.file + " --yes");
        ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
        EXPECT_TRUE(Contains(result.output, "\nContinue with level save?\n")) << result.output;
        EXPECT_TRUE(Contains(result.output, "Saving GRF \"./level.grf\"...\n"
                                            "Saving SCN \"./level.scn\"...\ndone.\n"))
            << result.output;
        // The saved level is verified (a test level lacks the game's classes: ERROR lines).
        EXPECT_TRUE(Contains(result.output, "Finished verification.")) << result.output;
        EXPECT_FALSE(Contains(result.output.substr(0, result.output.find("done.")), "ERROR"))
            << result.output;

        Scene saved = LoadLevel();
        EXPECT_EQ(saved.meshes.size(), 2u);
        const Instance* instance = FindInstance(saved, c.instance);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(instance->position, c.position);
        EXPECT_NE(FindInstance(saved, "Floor"), nullptr);
        if (c.texture) {
            // Every mip level of the bitmap, pixel for pixel, in the level's texture pages.
            PidDirectory directory;
            ASSERT_TRUE(ReadPid(directory, level->Files().pidPath));
            auto swp = ReadWholeFile(level->Files().swpPath);
            ASSERT_TRUE(swp);
            test::ExpectTextureInSwp(directory, *swp, MakeTextureId(1.0f, c.texture, ""),
                                     test::ExpectedChain(kCrateBitmap));
        }
    }
}

TEST_F(ImportCommandTest, DirectoryImportTakesGeometryFilesBeforeTextModels) {
    auto result = Run("import level.scn textures/box.tpm --dir --yes");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    const size_t grf = result.output.find("crate.grf");
    const size_t tpm = result.output.find("box.tpm");
    ASSERT_NE(grf, std::string::npos) << result.output;
    ASSERT_NE(tpm, std::string::npos) << result.output;
    EXPECT_LT(grf, tpm);
    Scene saved = LoadLevel();
    EXPECT_NE(FindInstance(saved, "Crate"), nullptr);
    EXPECT_NE(FindInstance(saved, "Box"), nullptr);
    EXPECT_TRUE(LevelHoldsTexture("crate.bmp"));
}

// Files spelled otherwise on disk than the level's derived names (copied from a Windows
// install in capitals) are the files the save writes, backs up and restores: no second,
// lower-case level appears beside them.
TEST_F(ImportCommandTest, ALevelSpelledInCapitalsOnDiskIsSavedInItsOwnFiles) {
    namespace fs = std::filesystem;
    const std::string folder = level->Dir().Path();
    for (const char* name : {"level.scn", "level.grf", "level-130.pid", "level-130.swp"}) {
        std::string upper = name;
        for (char& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        fs::rename(folder + name, folder + upper);
    }
    const std::vector<uint8_t> grfBefore = test::ReadFileBytes(folder + "LEVEL.GRF");

    auto result = Run("import level.scn textures/box.tpm --yes");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    EXPECT_NE(FindInstance(LoadLevel(), "Box"), nullptr);
    auto filesIn = [](const std::string& directory) {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(directory))
            if (entry.is_regular_file())
                names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> levelFiles = {"LEVEL.SCN", "LEVEL.GRF", "LEVEL-130.PID",
                                              "LEVEL-130.SWP"};
    EXPECT_EQ(filesIn(folder), levelFiles);
    std::vector<std::string> backups;
    for (const auto& entry : fs::directory_iterator(folder + ".ardunel-backups"))
        backups.push_back(entry.path().filename().string());
    // The newest backup, the import's; the fixture's own texture update made the other.
    ASSERT_EQ(backups.size(), 2u);
    std::sort(backups.begin(), backups.end());
    const std::string backup = folder + ".ardunel-backups/" + backups[1];
    EXPECT_EQ(filesIn(backup),
              std::set<std::string>({"LEVEL.SCN", "LEVEL.GRF", "LEVEL-130.PID", "LEVEL-130.SWP"}));

    result = Run("restore level.scn " + backups[1] + " --yes");
    ASSERT_EQ(result.exitCode, kExitOk) << result.output;
    EXPECT_EQ(filesIn(folder), levelFiles);
    EXPECT_EQ(test::ReadFileBytes(folder + "LEVEL.GRF"), grfBefore);
}

// A model as assimp's exporter writes one: its one mesh named "0", the node placing it
// without a name, `triangles` triangles fanned around the origin.
test::ScenePlan NumberedModel(unsigned triangles, float size) {
    test::SceneMesh mesh{"0", {{0, 0, 0}}, {}, {}, 0};
    for (unsigned i = 0; i <= triangles; ++i)
        mesh.points.push_back({size * static_cast<float>(i + 1), size, 0.0f});
    for (unsigned i = 0; i < triangles; ++i)
        mesh.faces.push_back({0, i + 1, i + 2});
    test::ScenePlan plan;
    plan.materials = {{"Plain", "", {1, 1, 1}}};
    plan.meshes = {mesh};
    plan.nodes = {{"", {0}}};
    return plan;
}

// Models whose meshes carry made-up names land as meshes of their own, each named after its
// model file; a mesh whose name the level already gives other geometry is a WARNING saying which
// shape its instances will show, while the same shape again is no problem.
TEST_F(ImportCommandTest, ModelsWithMadeUpMeshNamesKeepTheirOwnGeometry) {
    const std::string models = level->TextureDir();
    ASSERT_TRUE(test::ExportScene(NumberedModel(3, 1.0f), "glb2", models + "rifle.glb"));
    ASSERT_TRUE(test::ExportScene(NumberedModel(1, 2.0f), "glb2", models + "box.glb"));
    std::filesystem::create_directories(models + "other");
    ASSERT_TRUE(test::ExportScene(NumberedModel(2, 2.0f), "glb2", models + "other/box.glb"));

    for (const char* model : {"rifle.glb", "box.glb"}) {
        SCOPED_TRACE(model);
        auto result = Run(std::string("import level.scn textures/") + model + " --yes");
        ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
        EXPECT_FALSE(Contains(result.output, "has the name of a level mesh")) << result.output;
    }
    Scene saved = LoadLevel();
    std::string instances;
    for (const auto& instance : saved.instances)
        instances += instance->name + " ";
    for (auto [name, faces] : {std::pair{"rifle_0", 3u}, std::pair{"box_0", 1u}}) {
        SCOPED_TRACE(name);
        const Instance* instance = FindInstance(saved, name);
        ASSERT_NE(instance, nullptr) << instances;
        ASSERT_NE(instance->mesh, nullptr);
        EXPECT_EQ(instance->mesh->name, name);
        EXPECT_EQ(instance->mesh->faces.size(), faces);
    }

    // The same model again changes nothing and says nothing of it.
    auto again = Run("import level.scn textures/box.glb --yes");
    EXPECT_FALSE(Contains(again.output, "has the name of a level mesh")) << again.output;
    // Another model of the same name with another shape keeps the level's, and says so.
    auto other = Run("import level.scn textures/other/box.glb --yes");
    EXPECT_TRUE(Contains(other.output, "WARNING: Mesh \"box_0\" of \"textures/other/box.glb\" "
                                       "(2 faces) has the name of a level mesh with other "
                                       "geometry (1 faces)"))
        << other.output;
    EXPECT_EQ(FindInstance(LoadLevel(), "box_0")->mesh->faces.size(), 1u);
}

// Bitmaps in folders beside the model, as glTF and OBJ exporters lay them out, are found where
// the model names them; two different bitmaps with one file name become two textures.
TEST_F(ImportCommandTest, TexturesInFoldersBesideTheModelAreFound) {
    test::SceneMesh triangle{
        "", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {{0, 1, 2}}, 0};
    test::ScenePlan plan;
    plan.materials = {{"Logo", "maps/logo.bmp"}, {"WoodA", "a/wood.bmp"}, {"WoodB", "b/wood.bmp"}};
    plan.meshes = {triangle, triangle, triangle};
    plan.meshes[0].name = "Sign";
    plan.meshes[1].name = "Crate";
    plan.meshes[1].material = 1;
    plan.meshes[2].name = "Barrel";
    plan.meshes[2].material = 2;
    plan.nodes = {{"Sign", {0}}, {"Crate", {1}}, {"Barrel", {2}}};
    for (const char* format : {"gltf2", "obj"}) {
        SCOPED_TRACE(format);
        MakeLevel(0x400000);
        const std::string model =
            std::string("textures/shop.") + (format[0] == 'g' ? "gltf" : "obj");
        level->Dir().Write("textures/maps/logo.bmp", test::EncodeBitmap(kCrateBitmap));
        level->Dir().Write("textures/a/wood.bmp",
                           test::EncodeBitmap(test::PatternBitmap(32, 32, 7)));
        level->Dir().Write("textures/b/wood.bmp",
                           test::EncodeBitmap(test::PatternBitmap(32, 32, 9)));
        ASSERT_TRUE(test::ExportScene(plan, format, level->Dir().Path() + model));
        auto result = Run("import level.scn " + model + " --yes");
        EXPECT_FALSE(Contains(result.output, "could not find")) << result.output;
        for (const char* texture : {"logo.bmp", "wood.bmp", "wood-2.bmp"})
            EXPECT_TRUE(LevelHoldsTexture(texture)) << texture << "\n" << result.output;
    }
}

// A dry run exits as the save it stands for would: after an ERROR line, with the code of a save
// after ERROR lines; it writes nothing either way.
TEST_F(ImportCommandTest, ADryRunExitsAsItsSaveWould) {
    WriteFile("broken.bmp", "BM this is no bitmap");
    WriteModelGrf("broken.grf", "Broken", {{"broken.bmp", "", ""}});
    struct Case {
        const char* model;
        int exitCode;
    } cases[] = {
        {"box.tpm", kExitOk},
        {"broken.grf", kExitSavedWithErrors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        const test::FileSnapshot before = level->Snapshot();
        auto result = Run(std::string("import level.scn textures/") + c.model + " --dry-run");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, "dry run, nothing saved")) << result.output;
        EXPECT_EQ(level->Snapshot(), before);
    }
}

TEST_F(ImportCommandTest, OffsetAndScaleMoveTheImportedInstances) {
    auto result = Run("import level.scn textures/crate.grf --yes --offset 10,0,-1 --scale -2 "
                      "--save-scale");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    Scene saved = LoadLevel();
    const Instance* crate = FindInstance(saved, "Crate");
    ASSERT_NE(crate, nullptr);
    // The scale's size counts; positions scale about the origin before the offset.
    EXPECT_EQ(crate->position, (Vector3{12, 4, 5}));
    EXPECT_EQ(crate->scale, 2.0f);
    ASSERT_NE(crate->mesh, nullptr);
    EXPECT_EQ(GetFloat(crate->mesh->values.get(), "ext_ImportScale", 0.0f), 2.0f);
}

TEST_F(ImportCommandTest, BadOffsetOrScaleIsAUsageError) {
    const char* arguments[] = {"--offset 1,2", "--offset 1,2,3,4", "--offset a,b,c", "--scale x"};
    test::FileSnapshot before = level->Snapshot();
    for (const char* argument : arguments) {
        SCOPED_TRACE(argument);
        auto result = Run(std::string("import level.scn textures/crate.grf --yes ") + argument);
        EXPECT_EQ(result.exitCode, 2) << result.output;
        EXPECT_EQ(level->Snapshot(), before);
    }
}

TEST_F(ImportCommandTest, ExistingObjectsAreKeptUnlessReplaced) {
    ASSERT_EQ(Run("import level.scn textures/crate.grf --yes").exitCode,
              test::kExitSavedIncompleteLevel);
    test::FileSnapshot before = level->Snapshot();

    // Nothing new: no question, nothing written, even without --yes.
    auto result = Run("import level.scn textures/crate.grf");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "\nLevel is unchanged, nothing to save.\n"))
        << result.output;
    EXPECT_FALSE(Contains(result.output, "Continue with level save?"));
    EXPECT_EQ(level->Snapshot(), before);

    // The model moved: replacing the instances takes the new place.
    WriteModelGrf("crate.grf", "Crate", {{"crate.bmp", "", ""}});
    result = Run("import level.scn textures/crate.grf --offset 0,0,7 --replace-instances "
                 "--replace-meshes --replace-textures no --yes");
    ASSERT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    Scene saved = LoadLevel();
    ASSERT_NE(FindInstance(saved, "Crate"), nullptr);
    EXPECT_EQ(FindInstance(saved, "Crate")->position, (Vector3{1, 2, 10}));
    EXPECT_EQ(saved.meshes.size(), 2u);
}

TEST_F(ImportCommandTest, TheSaveQuestionIsAnsweredByAFlag) {
    struct Case {
        const char* flag;
        int exitCode;
        bool saved;
        const char* output;
    };
    const Case cases[] = {
        {"", 4, false, "needs an answer: use --yes or --no"},
        {"--no", 4, false, "Save level canceled.\n"},
        {"--yes", test::kExitSavedIncompleteLevel, true, "\ndone.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        MakeLevel(0x400000);
        test::FileSnapshot before = level->Snapshot();
        auto result = Run(std::string("import level.scn textures/crate.grf ") + c.flag);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.output)) << result.output;
        EXPECT_EQ(level->Snapshot() == before, !c.saved);
    }
}

// A texture the level already holds raises a question of its own; without its flag nothing is
// saved, even with --yes.
TEST_F(ImportCommandTest, TheReplaceTextureQuestionIsAnsweredByAFlag) {
    WriteModelGrf("floor.grf", "Floor2", {{"floor.bmp", "", ""}});
    level->WriteBitmap("floor.bmp", test::PatternBitmap(32, 32, 9));
    struct Case {
        const char* flag;
        int exitCode;
        bool texturesChanged;
    };
    const Case cases[] = {
        {"", 4, false},
        {"--replace-textures no", test::kExitSavedIncompleteLevel, false},
        {"--replace-textures yes", test::kExitSavedIncompleteLevel, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flag);
        const auto before = level->Snapshot();
        auto result = Run(std::string("import level.scn textures/floor.grf --yes ") + c.flag);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        const auto after = level->Snapshot();
        const std::string pid = level->Files().pidPath;
        EXPECT_EQ(after.at(pid) != before.at(pid), c.texturesChanged);
        if (c.exitCode == 4) {
            // The question is quoted, and --yes, which was given, is not asked for again.
            EXPECT_TRUE(Contains(result.output,
                                 "the question \"Some textures already exist in level, replace "
                                 "them?\" (Ardunel) needs an answer: use --replace-textures "
                                 "yes|no\n"))
                << result.output;
            EXPECT_FALSE(Contains(result.output, "use --yes or --no")) << result.output;
            EXPECT_EQ(after, before);
        }
        // Undo the import for the next case.
        MakeLevel(0x400000);
        WriteModelGrf("floor.grf", "Floor2", {{"floor.bmp", "", ""}});
        level->WriteBitmap("floor.bmp", test::PatternBitmap(32, 32, 9));
    }
}

// A problem while gathering asks with the warning text; answering no leaves every file alone.
TEST_F(ImportCommandTest, ProblemsChangeTheQuestionAndNoKeepsTheLevel) {
    struct Case {
        const char* name;
        std::function<void()> damage;
        const char* problem;
    };
    const Case cases[] = {
        {"damaged 3DS file", [this] { WriteFile("broken.3ds", std::string(64, '\x4d')); },
         "broken.3ds"},
        {"missing bitmap", [this] { std::filesystem::remove(level->TextureDir() + "crate.bmp"); },
         "WARNING: could not find \"crate.bmp\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MakeLevel(0x400000);
        c.damage();
        test::FileSnapshot before = level->Snapshot();
        auto result = Run("import level.scn textures/crate.grf --dir --no");
        EXPECT_EQ(result.exitCode, 4) << result.output;
        EXPECT_TRUE(Contains(result.output, c.problem)) << result.output;
        EXPECT_TRUE(Contains(result.output, "\nThere were NOTEs, WARNINGs, or ERRORs.\n"))
            << result.output;
        EXPECT_TRUE(Contains(result.output, "Save level canceled.\n"));
        EXPECT_EQ(level->Snapshot(), before);
    }
}

// A FIFO is never opened as an input: without a writer the open would wait forever. Given as the
// model, or named by the model as its bitmap, it is refused by name and the run goes on: with
// nothing to import it fails, and a model saved without its bitmap says so in its exit code.
TEST_F(ImportCommandTest, AFifoAsModelOrBitmapIsRefusedByName) {
    struct Case {
        const char* model;
        const char* fifo;
        const char* line;
        int exitCode;
    };
    const Case cases[] = {
        {"pipe.3ds", "pipe.3ds", "ERROR: \"textures/pipe.3ds\" is a FIFO, not a file. (skipping)\n",
         kExitFailed},
        {"pipe.tpm", "pipe.tpm", "ERROR: \"textures/pipe.tpm\" is a FIFO, not a file. (skipping)\n",
         kExitFailed},
        {"pipe.grf", "pipe.grf",
         "ERROR: could not load geometry file \"textures/pipe.grf\": it is a FIFO, not a file. "
         "(skipping)\n",
         kExitFailed},
        {"crate.grf", "crate.bmp",
         "ERROR: \"textures/crate.bmp\" is a FIFO, not a file, texture set to empty.\n",
         kExitSavedWithErrors},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        MakeLevel(0x400000);
        std::string fifo = level->TextureDir() + c.fifo;
        std::filesystem::remove(fifo);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        auto result =
            test::RunCliWithin(60, level->Dir().Path(),
                               std::string("import level.scn textures/") + c.model + " --yes");
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_TRUE(Contains(result.output, c.line)) << result.output;
    }
    // The model was imported without its texture.
    EXPECT_NE(FindInstance(LoadLevel(), "Crate"), nullptr);
    EXPECT_FALSE(LevelHoldsTexture("crate.bmp"));
}

TEST_F(ImportCommandTest, AnUnreadableLevelIsNeverReplaced) {
    level->Dir().Write("level.grf", std::string(64, 'x'));
    test::FileSnapshot before = level->Snapshot();
    auto result = Run("import level.scn textures/crate.grf --yes");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(Contains(result.output, "ERROR: Could not load \"./level.grf\"")) << result.output;
    EXPECT_TRUE(Contains(result.output, "Nothing was imported or saved.")) << result.output;
    EXPECT_EQ(level->Snapshot(), before);
}

// The action failed: nothing was written.
TEST_F(ImportCommandTest, ALevelThatWouldNotReadBackExitsOneAndChangesNothing) {
    WriteFile("long.tpm", test::TriangleTpm(std::string(300, 'L'), "4,5,6"));
    test::FileSnapshot before = level->Snapshot();
    auto result = Run("import level.scn textures/long.tpm --yes");
    EXPECT_EQ(result.exitCode, 1) << result.output;
    EXPECT_TRUE(Contains(result.output, "is 300 bytes long; a level holds names of at most 255 "
                                        "bytes.\nERROR: Nothing was saved.\n"))
        << result.output;
    EXPECT_FALSE(Contains(result.output, "Saving")) << result.output;
    EXPECT_EQ(level->Snapshot(), before);
}

TEST_F(ImportCommandTest, OutOfTextureSpaceExitsThreeAndChangesNothing) {
    // A single block of primary space holds no page for a new texture.
    MakeLevel(2 * kBlock, /*floorInStore=*/false);
    test::FileSnapshot before = level->Snapshot();
    auto result = Run("import level.scn textures/crate.grf --yes");
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_TRUE(Contains(result.output, "Ran out of texture space")) << result.output;
    EXPECT_FALSE(Contains(result.output, "Saving GRF")) << result.output;
    EXPECT_EQ(level->Snapshot(), before);
}

TEST_F(ImportCommandTest, TheConsoleImportsThroughTheSameQuestions) {
    // Warning OK, Import Model, the level (a bare name is a file of the current directory), the
    // model, the options as shown and OK, save: yes, close the window, exit.
    auto result = test::RunCli(level->Dir().Path(), "",
                               "o\n1\nlevel.scn\ntextures/box.tpm\n\n\n\n\n\n\n\n\n\no\ny\n\n6\n");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(Contains(result.output, "done.\n")) << result.output;
    EXPECT_NE(FindInstance(LoadLevel(), "Box"), nullptr);
}

// A level with an SPZ keeps its texture pages in the game's installation directory, which a
// subcommand is told with --installed-dir.
TEST(ImportCommandSpz, TheTexturePagesAreFoundInTheInstallationDirectory) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("Floor", {}));
    test::TextureLevel::Options options;
    options.directory.primarySize = 0x400000;
    options.directory.primaryUsed = kBlock;
    options.swpSize = kBlock;
    test::TextureLevel level(std::move(meshes), options);
    std::filesystem::create_directory(level.Dir().File("install"));
    std::filesystem::rename(level.Files().swpPath, level.Dir().File("install/level-130.swp"));
    level.WriteBitmap("crate.bmp", test::PatternBitmap(64, 64, 1));
    level.Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));

    auto refused = test::RunCli(level.Dir().Path(), "import level.scn textures/box.tpm --yes");
    EXPECT_EQ(refused.exitCode, 4) << refused.output;
    EXPECT_TRUE(Contains(refused.output, "could not find SWP")) << refused.output;

    auto result = test::RunCli(level.Dir().Path(),
                               "import level.scn textures/box.tpm --yes --installed-dir install");
    EXPECT_EQ(result.exitCode, test::kExitSavedIncompleteLevel) << result.output;
    EXPECT_TRUE(Contains(result.output, "    SWP: \"install/level-130.swp\"")) << result.output;
}

} // namespace
} // namespace ardunel
