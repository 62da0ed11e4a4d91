#include "app/context.h"
#include "import/import_action.h"
#include "platform/scripted_user_interface.h"
#include "scene/container.h"
#include "support/text_model.h"
#include "support/texture_level.h"

#include <gtest/gtest.h>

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
        EXPECT_EQ(choice.text, "\\||Object files (.3ds;.grf;.tpm)|*.3ds;*.grf;*.tpm");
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
              level->TextureDir() + "|box.tpm|Object files (.3ds;.grf;.tpm)|*.3ds;*.grf;*.tpm");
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
    EXPECT_FALSE(ctx.questionPending);
    EXPECT_TRUE(Log().starts_with("Loading level...\nFile: \"" + level->Files().scnPath +
                                  "\"\n\nLoading object import files...\n"))
        << Log();
    EXPECT_NE(Log().find("done.\n\nLoading level for verification...\n"), std::string::npos)
        << Log();
}

// A scene file that cannot be written stops the run before "done." and the verification; the
// scene file the level had is left alone.
TEST_F(ImportActionTest, AFailedWriteIsReportedAndEndsTheRun) {
    LevelFiles files = level->Files();
    files.scnPath = level->Dir().Path() + "missing-directory/level.scn";
    const std::string scnBefore = test::ReadFileText(level->Files().scnPath);
    ui.AnswerBox(BoxAnswer::Yes);
    ImportRequest request{ModelPath(), false, ReplaceMode::Never};
    EXPECT_EQ(RunImport(ctx, files, request), ImportOutcome::SaveFailed);
    EXPECT_NE(Log().find("Saving SCN \"" + files.scnPath + "\"...\nERROR: Could not save \"" +
                         files.scnPath + "\""),
              std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("done."), std::string::npos);
    EXPECT_EQ(Log().find("Verifying"), std::string::npos);
    EXPECT_EQ(test::ReadFileText(level->Files().scnPath), scnBefore);
}

} // namespace
} // namespace ardunel
