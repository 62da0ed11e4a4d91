#include "actions/context.h"
#include "actions/import_action.h"
#include "formats/container/container.h"
#include "platform/durable_files.h"
#include "platform/windows_path.h"
#include "support/bitmap_writer.h"
#include "support/text_model.h"
#include "support/texture_level.h"
#include "three_ds_fixture.h"
#include "ui/scripted_user_interface.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace ardunel {
namespace {

using Kind = ScriptedUserInterface::Kind;

// A level of one mesh "Floor" and, in its "textures" directory, the text model box.tpm.
struct ImportActionTest : testing::Test {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::unique_ptr<test::TextureLevel> level;

    void SetUp() override {
        ctx.log.SetWindowOpen(true);
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x400000;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));
    }

    std::string ModelPath() const { return level->TextureDir() + "box.tpm"; }
    std::string Log() const { return ui.WindowTextPlain(); }
    std::string RememberedPath() {
        return ctx.settings.ReadSettingString("Paths", "3dsImportPath", "(none)");
    }
};

TEST_F(ImportActionTest, TheChooserSaysWhetherAFileOrItsDirectoryIsImported) {
    for (bool wholeDirectory : {false, true}) {
        SCOPED_TRACE(wholeDirectory);
        ui.AnswerFile("");
        ImportAction(ctx, level->Files(), wholeDirectory);
        const auto& choice = ui.Questions().back();
        EXPECT_EQ(choice.kind, Kind::ChooseFile);
        EXPECT_EQ(choice.title,
                  wholeDirectory ? "Select any file from import directory" : "Select import file");
        // Nothing chosen before: the default is a lone backslash, split into directory and name.
        EXPECT_EQ(choice.text, "\\||Object files "
                               "(.3ds;.grf;.tpm;.gltf;.glb;.obj;.fbx;.dae)|*.3ds;*.grf;*.tpm;*."
                               "gltf;*.glb;*.obj;*.fbx;*.dae");
        EXPECT_TRUE(Log().ends_with("Load aborted.\n"));
        EXPECT_EQ(RememberedPath(), "(none)");
    }
}

TEST_F(ImportActionTest, CancellingTheOptionsKeepsTheChosenPath) {
    ui.AnswerFile(ModelPath());
    ui.AnswerImportOptions({nullptr, /*pressOk=*/false});
    test::FileSnapshot before = level->Snapshot();
    ImportAction(ctx, level->Files(), false);
    EXPECT_EQ(Log(), "Load aborted.\n");
    EXPECT_EQ(RememberedPath(), ModelPath());
    EXPECT_EQ(level->Snapshot(), before);

    // The next choice starts from it.
    ui.AnswerFile("");
    ImportAction(ctx, level->Files(), false);
    EXPECT_EQ(ui.Questions().back().text,
              level->TextureDir() + "|box.tpm|Object files "
                                    "(.3ds;.grf;.tpm;.gltf;.glb;.obj;.fbx;.dae)|*.3ds;*.grf;*.tpm;*"
                                    ".gltf;*.glb;*.obj;*.fbx;*.dae");
}

// The options dialog gets a preview of the chosen file, for a directory import too; a model that
// cannot be read gets none, and the preview logs nothing of its own either way.
TEST_F(ImportActionTest, TheOptionsCarryAPreviewOfTheChosenFile) {
    const std::string damaged = level->Dir().Write("textures/bad.3ds", std::string(64, 'x'));
    const struct {
        std::string path;
        bool wholeDirectory;
        std::string caption;
        size_t triangles;
    } cases[] = {
        {ModelPath(), false, "box.tpm: 1 mesh, 1 triangle", 1},
        {ModelPath(), true, "box.tpm: 1 mesh, 1 triangle", 1},
        {damaged, false, "bad.3ds", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.wholeDirectory ? " (directory)" : ""));
        std::optional<ModelPreview> shown;
        ui.AnswerFile(c.path);
        ui.AnswerImportOptions(
            {[&](ImportOptionsForm& form) { shown = form.preview; }, /*pressOk=*/false});
        const size_t logged = Log().size();
        ImportAction(ctx, level->Files(), c.wholeDirectory);
        EXPECT_EQ(Log().substr(logged), "Load aborted.\n");
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(shown->caption, c.caption);
        EXPECT_EQ(shown->triangles.size(), c.triangles * 9);
    }
}

TEST_F(ImportActionTest, TheSaveQuestionHasNoOwnerAndHoldsTheWindowOpen) {
    ui.AnswerFile(ModelPath());
    ui.AnswerImportOptions({});
    ui.AnswerBox(BoxAnswer::Yes);
    ImportAction(ctx, level->Files(), false);
    const auto& question = ui.Questions().back();
    EXPECT_EQ(question.kind, Kind::MessageBox);
    EXPECT_EQ(question.title, "Confirm Save Level");
    EXPECT_EQ(question.text, "The import appears to have worked, but you may like to review the "
                             "messages window.\n\nDo you want to continue with level save?");
    EXPECT_EQ(question.buttons, BoxButtons::YesNo);
    EXPECT_EQ(question.owner, BoxOwner::None);
    EXPECT_TRUE(question.questionPending);
    // What the save would change comes with the question, as the log has it.
    EXPECT_NE(question.detail.find("Box"), std::string::npos) << question.detail;
    EXPECT_NE(Log().find("\n" + question.detail), std::string::npos) << question.detail;
    EXPECT_FALSE(ctx.questionPending);
    EXPECT_TRUE(Log().starts_with("Loading level...\nFile: \"" + level->Files().scnPath +
                                  "\"\n\nLoading object import files...\n"))
        << Log();
    EXPECT_NE(Log().find("done.\n\nLoading level for verification...\n"), std::string::npos)
        << Log();
}

// A level whose directory cannot be written cannot be locked against other runs either: the run
// stops before anything is read, asked or written, not even the geometry file, which could be.
TEST_F(ImportActionTest, AFileThatCannotBeWrittenStopsTheRunBeforeAnythingIsWritten) {
    LevelFiles files = level->Files();
    files.scnPath = level->Dir().Path() + "missing-directory/level.scn";
    test::FileSnapshot before = level->Snapshot();
    ImportRequest request{ModelPath(), false, ReplaceMode::Never};
    EXPECT_EQ(RunImport(ctx, files, request), ActionOutcome::Busy);
    EXPECT_NE(Log().find("cannot be locked against other runs of the program (\"" +
                         level->Dir().Path() +
                         "missing-directory/.level.ardunel-lock\": No such file or directory); "
                         "nothing was done.\n"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(ui.Questions().empty()) << "nothing is asked that cannot be done";
    EXPECT_EQ(Log().find("Verifying"), std::string::npos);
    EXPECT_EQ(level->Snapshot(), before);
}

// The import's model files, written into the level's "textures" directory.
struct ModelWriter {
    const test::TextureLevel& level;

    void Text(const std::string& file, const std::string& text) const {
        level.Dir().Write("textures/" + file, text);
    }
    // A geometry file of one mesh "Crate" placed once as "Crate"; `spoil` changes it first.
    void Grf(const std::string& file, const std::function<void(Scene&)>& spoil) const {
        Scene model;
        model.meshes.push_back(test::TexturedMesh("Crate", {}));
        auto instance = std::make_unique<Instance>();
        instance->name = "Crate";
        instance->mesh = model.meshes.back().get();
        model.instances.push_back(std::move(instance));
        spoil(model);
        ASSERT_TRUE(WriteGrf(model, level.TextureDir() + file, Diagnostics()));
    }
};

// A text model of one triangle: an object line `objects` ("name", kind, ordinal, colour, position,
// rotation, scale, ...) after the geometry.
std::string TpmWithObjects(const std::string& objects) {
    return "[geometry]\n"
           "v = 0, 0, 0\nv = 1, 0, 0\nv = 0, 1, 0\n"
           "t = 0, 0\nn = 0, 0, 1\n"
           "f = 1, 2, 3, 1, 1, 1, 1, 1, 1, 1\n"
           "[objects]\n" +
           objects;
}

// Copies the level's geometry file into a directory `directory` beside it, and gives the level
// that copy.
LevelFiles WithGrfIn(const test::TextureLevel& level, const std::string& directory) {
    LevelFiles files = level.Files();
    std::filesystem::create_directories(level.Dir().Path() + directory);
    std::string grf = level.Dir().Path() + directory + "/level.grf";
    std::filesystem::copy_file(files.grfPath, grf);
    files.grfPath = grf;
    return files;
}

// Cuts a bitmap short once the texture scan has taken it: a file that changes before the save
// reads it.
class CutsBitmapAfterTheScan : public ScriptedUserInterface {
public:
    explicit CutsBitmapAfterTheScan(std::string path) : path_(std::move(path)) {}
    void AppendToMessageWindow(std::string_view text) override {
        ScriptedUserInterface::AppendToMessageWindow(text);
        if (text.find("  Texture: " + path_) != std::string_view::npos)
            std::filesystem::resize_file(path_, std::filesystem::file_size(path_) - 1000);
    }

private:
    std::string path_;
};

// A bitmap that passes the scan but cannot be read when it is added leaves no material naming a
// texture the level lacks.
TEST_F(ImportActionTest, ATextureThatCouldNotBeAddedIsEmptiedWithAWarning) {
    std::string cut =
        level->Dir().Write("textures/cut.bmp", test::EncodeBitmap(test::PatternBitmap(64, 64, 3)));
    CutsBitmapAfterTheScan cuttingUi(cut);
    AppContext cutContext{cuttingUi};
    cutContext.log.SetWindowOpen(true);
    ModelWriter{*level}.Grf("crate.grf", [](Scene& model) {
        model.meshes[0]->materials = {Material{"cut.bmp", "", ""}};
    });
    cuttingUi.AnswerBox(BoxAnswer::Yes);
    ImportRequest request{level->TextureDir() + "crate.grf", false, ReplaceMode::Never};
    ASSERT_EQ(RunImport(cutContext, level->Files(), request), ActionOutcome::Saved)
        << cuttingUi.WindowTextPlain();
    EXPECT_NE(cuttingUi.WindowTextPlain().find(
                  "WARNING: Mesh \"Crate\": texture \"cut.bmp\" could not be added, "
                  "texture set to empty.\n"),
              std::string::npos)
        << cuttingUi.WindowTextPlain();
    Scene saved;
    ASSERT_TRUE(LoadScene(saved, level->Files().grfPath, Diagnostics()));
    for (const auto& mesh : saved.meshes)
        for (const Material& material : mesh->materials)
            EXPECT_NE(material.texture, "cut.bmp") << mesh->name;
}

// Asks for a cancel while the save question is open, as a user may: the question does not block
// the message window.
class CancelsAtTheQuestion : public ScriptedUserInterface {
public:
    ActionProgress* progress = nullptr;
    BoxAnswer ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                       std::string_view text, BoxButtons buttons,
                                       std::string_view detail) override {
        if (progress != nullptr)
            progress->RequestCancel();
        return ScriptedUserInterface::ShowMessageBoxWithDetail(owner, title, text, buttons, detail);
    }
};

// Asks for a cancel at every step of the save that reaches the disk.
class CancelsInsideTheSave : public FileStepWatcher {
public:
    explicit CancelsInsideTheSave(ActionProgress& progress) : progress_(progress) {}
    int Before(FileStep, const std::string&) override {
        progress_.RequestCancel();
        return 0;
    }

private:
    ActionProgress& progress_;
};

// A cancel stops the import at its next safe point, the one after the question included, and
// nothing is written. Once the save has begun, the cancel waits: the save is finished as a
// whole, and only the verification after it is skipped.
TEST_F(ImportActionTest, ACancelStopsBeforeTheSaveOrWaitsForItsEnd) {
    struct Case {
        const char* when;
        bool insideTheSave;
        ActionOutcome outcome;
    };
    // The first case leaves the level as it is, so the second starts from the same level.
    for (const Case& c : {Case{"at the save question", false, ActionOutcome::Cancelled},
                          Case{"inside the save", true, ActionOutcome::Saved}}) {
        SCOPED_TRACE(c.when);
        CancelsAtTheQuestion asking;
        AppContext local{asking};
        local.log.SetWindowOpen(true);
        CancelsInsideTheSave watcher(local.progress);
        if (c.insideTheSave)
            local.saveSetup.watcher = &watcher;
        else
            asking.progress = &local.progress;
        asking.AnswerBox(BoxAnswer::Yes);
        const test::FileSnapshot before = level->Snapshot();

        ImportRequest request{ModelPath(), false, ReplaceMode::Never};
        EXPECT_EQ(RunImport(local, level->Files(), request), c.outcome) << asking.WindowTextPlain();
        EXPECT_TRUE(local.progress.Stopped());
        EXPECT_EQ(local.progress.SaveBegun(), c.insideTheSave);
        EXPECT_EQ(level->Snapshot() != before, c.insideTheSave);
        EXPECT_EQ(asking.WindowTextPlain().find("Finished verification."), std::string::npos);
        Scene saved;
        ASSERT_TRUE(LoadScene(saved, level->Files().grfPath, Diagnostics()));
        EXPECT_EQ(saved.instances.size(), c.insideTheSave ? 2u : 1u);
    }
}

// Modellers' files without keyframe nodes hold meshes that nothing places; the game would never
// show them, so the import says so.
TEST_F(ImportActionTest, AMeshThatNoInstancePlacesIsWarnedAbout) {
    ModelWriter{*level}.Grf("crate.grf", [](Scene& model) { model.instances.clear(); });
    ui.AnswerBox(BoxAnswer::Yes);
    ImportRequest request{level->TextureDir() + "crate.grf", false, ReplaceMode::Never};
    RunImport(ctx, level->Files(), request);
    EXPECT_NE(Log().find("WARNING: Mesh \"Crate\" is placed by no instance: the game will not "
                         "show it.\n"),
              std::string::npos)
        << Log();
}

// An import that adds no texture still refuses a level whose texture pages end before its
// directory's last texture: saving it would make the damaged level look whole.
TEST_F(ImportActionTest, ALevelWithCutTexturePagesIsRefusedEvenWithoutNewTextures) {
    PidEntry entry;
    entry.swpOffset = 0x20000;
    entry.width = entry.height = 256;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = 1;
    test::TextureLevel::Options options;
    options.directory.primarySize = 0x400000;
    options.directory.entries = {entry};
    options.swpSize = 0x20000 + 1000;
    options.withSpz = false;
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("Floor", {}));
    test::TextureLevel cut(std::move(meshes), options);
    cut.Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));
    const auto before = cut.Snapshot();
    ui.AnswerBox(BoxAnswer::Yes);

    ImportRequest request{cut.TextureDir() + "box.tpm", false, ReplaceMode::Never};
    EXPECT_NE(RunImport(ctx, cut.Files(), request), ActionOutcome::Saved);

    EXPECT_NE(Log().find("ERROR: The level's texture pages are damaged: "), std::string::npos)
        << Log();
    EXPECT_EQ(cut.Snapshot(), before);
}

// A value that a text model gives a mesh outside any group has no place in the geometry file;
// the import says that the save drops it.
TEST_F(ImportActionTest, AValueOutsideAGroupIsWarnedAbout) {
    level->Dir().Write("textures/box.tpm",
                       test::TriangleTpm("Box", "4,5,6") + "[kscripts]\nint Box = 3\n");
    ui.AnswerBox(BoxAnswer::Yes);
    ImportRequest request{ModelPath(), false, ReplaceMode::Never};
    RunImport(ctx, level->Files(), request);
    EXPECT_NE(Log().find("WARNING: Mesh \"Box\": its value \"Box\" is not in a group, and the "
                         "geometry file keeps only value groups: saving the level drops it.\n"),
              std::string::npos)
        << Log();
}

// Each case would write a level that the program (or the game) cannot read back. The check
// refuses it before the first byte is written, naming every problem.
TEST_F(ImportActionTest, ALevelThatWouldNotReadBackIsRefusedBeforeAnythingIsWritten) {
    const std::string longName(300, 'L');
    const std::string shown = "\"" + std::string(40, 'L') + "...\"";
    const std::string tooLong = " is 300 bytes long; a level holds names of at most 255 bytes.\n";
    const std::string longTexture = std::string(100, 'L') + "/" + std::string(195, 'L') + ".bmp";
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    std::string deep = std::string(200, 'd');
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(200, 'd');
    struct Case {
        const char* label;
        std::string model;
        std::function<void(const ModelWriter&)> write;
        std::string grfDirectory; // where the level's geometry file lies, when not beside it
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"long mesh name from a text model",
         "long.tpm",
         [&](const ModelWriter& w) { w.Text("long.tpm", test::TriangleTpm(longName, "4,5,6")); },
         "",
         {"ERROR: The mesh name " + shown + tooLong,
          "ERROR: The instance name " + shown + tooLong}},
        {"long instance name",
         "box.tpm",
         [&](const ModelWriter& w) {
             w.Text("box.tpm",
                    TpmWithObjects("o = \"Box\", mesh, 0, 0,0,0, 4,5,6, 0,0,0, 1, 1,1, 1,1\n"
                                   "o = \"" +
                                   longName + "\", instance, 1, 0,0,0, 1,2,3, 0,0,0, 1, 1,1\n"));
         },
         "",
         {"ERROR: The instance name " + shown + tooLong}},
        {"long texture name from a names file",
         "model.3ds",
         [&](const ModelWriter& w) {
             ASSERT_TRUE(
                 test::WriteThreeDsFile(test::SampleFixture(), w.level.TextureDir() + "model.3ds"));
             // No file name is that long; the texture path is searched for the file name part.
             w.level.WriteBitmap(std::string(195, 'L') + ".bmp", test::PatternBitmap(16, 16, 3));
             w.Text("model.names.txt", "stone.bmp " + longTexture + "\n");
         },
         "",
         {"ERROR: The texture name " + shown +
          " of mesh \"Box\" is 300 bytes long; a level "
          "holds names of at most 255 bytes.\n"}},
        {"NaN position",
         "crate.grf",
         [&](const ModelWriter& w) {
             w.Grf("crate.grf", [&](Scene& s) { s.instances[0]->position[1] = kNaN; });
         },
         "",
         {"ERROR: The position of instance \"Crate\" is not finite (0, nan, 0).\n"}},
        {"infinite scale",
         "box.tpm",
         [&](const ModelWriter& w) {
             w.Text("box.tpm",
                    TpmWithObjects("o = \"Box\", mesh, 0, 0,0,0, 4,5,6, 0,0,0, 1e39, 1,1, 1,1\n"));
         },
         "",
         {"ERROR: The scale of instance \"Box\" is not finite (inf).\n"}},
        {"NaN float value",
         "crate.grf",
         [&](const ModelWriter& w) {
             w.Grf("crate.grf", [&](Scene& s) {
                 auto value = MakeValue(ValueType::Float, "Speed");
                 value->SetFloat(kNaN);
                 s.meshes[0]->values->children.push_back(std::move(value));
             });
         },
         "",
         {"ERROR: The float value \"Speed\" in the script of mesh \"Crate\" is not finite "
          "(nan).\n"}},
        {"scene file path too long",
         "box.tpm",
         [](const ModelWriter&) {},
         deep,
         {"ERROR: The scene file cannot store the geometry file's path \"",
          "\\" + std::string(200, 'd') +
              "\\level.grf\": it "
              "is "}},
        {"path with a CJK character",
         "box.tpm",
         [](const ModelWriter&) {},
         "\xE4\xB8\xAD",
         {"\\\xE4\xB8\xAD\\level.grf\": it holds the character U+4E2D, which the game's code "
          "page (Windows-1252) does not have.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        c.write(ModelWriter{*level});
        LevelFiles files =
            c.grfDirectory.empty() ? level->Files() : WithGrfIn(*level, c.grfDirectory);
        const std::vector<uint8_t> grfBefore = test::ReadFileBytes(files.grfPath);
        const test::FileSnapshot before = level->Snapshot();
        ui.AnswerBox(BoxAnswer::Yes);
        ImportRequest request{level->TextureDir() + c.model, false, ReplaceMode::Never};
        const size_t logStart = Log().size();

        EXPECT_EQ(RunImport(ctx, files, request), ActionOutcome::CheckFailed);
        const std::string log = Log().substr(logStart);
        for (const std::string& error : c.errors)
            EXPECT_NE(log.find(error), std::string::npos) << error << "\n" << log;
        EXPECT_TRUE(log.ends_with(".\nERROR: Nothing was saved.\n")) << log;
        EXPECT_EQ(log.find("Saving"), std::string::npos) << log;
        EXPECT_EQ(level->Snapshot(), before);
        EXPECT_EQ(test::ReadFileBytes(files.grfPath), grfBefore);
    }
}

TEST_F(ImportActionTest, TheCheckShowsTwentyProblemsAndCountsTheRest) {
    std::string objects = "o = \"Box\", mesh, 0, 0,0,0, 4,5,6, 0,0,0, 1e39, 1,1, 1,1\n";
    for (int i = 0; i < 24; ++i)
        objects +=
            "o = \"Box" + std::to_string(i) + "\", instance, 1, 0,0,0, 1,2,3, 0,0,0, 1e39, 1,1\n";
    level->Dir().Write("textures/box.tpm", TpmWithObjects(objects));
    ui.AnswerBox(BoxAnswer::Yes);
    EXPECT_EQ(RunImport(ctx, level->Files(), {ModelPath(), false, ReplaceMode::Never}),
              ActionOutcome::CheckFailed);
    const std::string log = Log();
    const std::string checked = log.substr(log.find("ERROR: The scale"));
    EXPECT_EQ(std::count(checked.begin(), checked.end(), '\n'), 22) << log;
    EXPECT_TRUE(log.ends_with("is not finite (inf).\nERROR: ... and 5 more problems.\n"
                              "ERROR: Nothing was saved.\n"))
        << log;
}

// The game reads the scene file's path in Windows-1252: an "é" in a directory name is stored as
// its one byte there.
TEST_F(ImportActionTest, ADirectoryNameIsStoredInTheGamesCodePage) {
    LevelFiles files = WithGrfIn(*level, "caf\xC3\xA9");
    ui.AnswerBox(BoxAnswer::Yes);
    EXPECT_EQ(RunImport(ctx, files, {ModelPath(), false, ReplaceMode::Never}), ActionOutcome::Saved)
        << Log();
    std::vector<uint8_t> scn = test::ReadFileBytes(files.scnPath);
    ASSERT_EQ(scn.size(), 1447u);
    std::string stored(reinterpret_cast<const char*>(&scn[84]));
    EXPECT_EQ(stored, WindowsPathForWine(level->Dir().Path() + "caf\xE9/level.grf"));
    EXPECT_TRUE(stored.ends_with("\\caf\xE9\\level.grf")) << stored;
}

} // namespace
} // namespace ardunel
