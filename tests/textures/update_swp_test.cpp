/*
 * Runs the texture update on a small level on disk, through UpdateSwp itself, through the menu
 * action and through the whole program loop. The tests judge it by its outcome, its log, the
 * questions it asks and the files it leaves. SetUp builds a roomy level before each test, and a
 * test that needs a tighter one or an SPZ calls MakeLevel again before it takes a snapshot.
 * Comparing a snapshot from before the call with one from after it shows that a refused, failed or
 * needless update has changed no file.
 */
#include "actions/action_loop.h"
#include "actions/context.h"
#include "actions/update_swp_action.h"
#include "formats/textures/pid_reader.h"
#include "platform/file_system.h"
#include "support/texture_checks.h"
#include "support/texture_level.h"
#include "textures/texture_add.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::PatternBitmap;
using test::TexturedMesh;

// Serves as the used part of the primary space, as the starting size of the SWP and, doubled, as
// the primary size of the levels that run out of room.
constexpr uint32_t kBlock = 0x20000;

// The id ties the entry to the geometry, so the caller must build it from the same name, opacity
// name and diffuse value as the mesh uses. Otherwise the update would look for old.bmp, which no
// test writes to the texture directory.
PidEntry OldEntry(TextureId id) {
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = id;
    return entry;
}

// A level whose geometry names "textures\wall.bmp", "textures\floor.bmp" with the opacity map
// "mask.bmp", and "textures\old.bmp", which its texture directory already holds; the first
// three bitmaps lie in the texture directory.
struct UpdateSwpTest : testing::Test {
    // Must stay ahead of ctx, which is built from it, as members are initialised in the order of
    // their declaration.
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::unique_ptr<test::TextureLevel> level;

    void SetUp() override {
        // Log() reads the text of the window, so the window is opened before any action runs.
        ctx.log.SetWindowOpen(true);
        MakeLevel(0x400000, false);
    }

    // One block counts as used from the start: a primarySize of 0x400000 leaves 0x3E0000 free,
    // while 2 * kBlock leaves a single block. The call replaces the whole level, so a snapshot of
    // the earlier one is no longer a valid comparison.
    void MakeLevel(uint32_t primarySize, bool withSpz) {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(TexturedMesh("b", {{"textures\\old.bmp", "", ""}}));
        meshes.push_back(TexturedMesh(
            "a", {{"textures\\wall.bmp", "", ""}, {"textures\\floor.bmp", "mask.bmp", ""}}));
        test::TextureLevel::Options options;
        options.directory.primarySize = primarySize;
        options.directory.primaryUsed = kBlock;
        options.directory.entries = {OldEntry(MakeTextureId(1.0f, "textures\\old.bmp", ""))};
        options.swpSize = kBlock;
        options.withSpz = withSpz;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->WriteBitmap("wall.bmp", PatternBitmap(64, 64, 1));
        level->WriteBitmap("floor.bmp", PatternBitmap(32, 32, 2));
        level->WriteBitmap("mask.bmp", PatternBitmap(32, 32, 3, 2));
    }

    std::string Log() const { return ui.WindowTextPlain(); }
};

TEST_F(UpdateSwpTest, AddsWhatTheLevelLacksAndASecondRunChangesNothing) {
    EXPECT_EQ(UpdateSwp(ctx, level->Files(), {level->TextureDir()}), ActionOutcome::Saved);
    EXPECT_TRUE(ctx.detailedLog);
    EXPECT_TRUE(ui.Questions().empty());
    std::string log = Log();
    // The scan's per-item lines are off; the save's are on.
    EXPECT_EQ(log.find("  Texture: "), std::string::npos);
    // The name follows TextureDir() directly, so that path has to end in a separator; the blank
    // before the line end is part of the message.
    EXPECT_NE(log.find("  Added Texture: " + level->TextureDir() + "wall.bmp \n"),
              std::string::npos);
    EXPECT_NE(log.find("\ndone.\n"), std::string::npos);

    PidDirectory directory;
    // Reading the files back makes the checks below judge what reached the disk.
    ASSERT_TRUE(ReadPid(directory, level->Files().pidPath));
    std::vector<uint8_t> swp = test::ReadFileBytes(level->Files().swpPath);
    test::ExpectNoOverlap(directory, swp.size());
    // The id comes from the name as the geometry spells it, with its "textures\" prefix, and not
    // from the path the bitmap was read from.
    test::ExpectTextureInSwp(directory, swp, MakeTextureId(1.0f, "textures\\wall.bmp", ""),
                             test::ExpectedChain(PatternBitmap(64, 64, 1)));
    // The directory held this texture before the run, so a second entry would mean that it was
    // added again.
    EXPECT_EQ(test::EntriesOf(directory, MakeTextureId(1.0f, "textures\\old.bmp", "")).size(), 1u);

    test::FileSnapshot before = level->Snapshot();
    // The second run gets its own interface and context, because its log is compared as a whole
    // and must not begin with the text of the first.
    ScriptedUserInterface secondUi;
    AppContext second(secondUi);
    second.log.SetWindowOpen(true);
    EXPECT_EQ(UpdateSwp(second, level->Files(), {level->TextureDir()}), ActionOutcome::Unchanged);
    EXPECT_EQ(secondUi.WindowTextPlain(), "Loading level...\nFile: \"" + level->Files().scnPath +
                                              "\"\n\nLoading textures...\n\nNo new textures to "
                                              "add to level.\n");
    EXPECT_TRUE(secondUi.Questions().empty());
    EXPECT_EQ(level->Snapshot(), before);
    EXPECT_TRUE(second.detailedLog);
}

TEST_F(UpdateSwpTest, AMissingBitmapAsksBeforeAnythingIsSaved) {
    for (BoxAnswer answer : {BoxAnswer::No, BoxAnswer::Yes}) {
        SCOPED_TRACE(answer == BoxAnswer::Yes ? "yes" : "no");
        // Each answer needs a new level, since the first round removes a bitmap and a save
        // rewrites the files.
        MakeLevel(0x400000, true);
        // The geometry still names floor.bmp, so the scan misses one bitmap while wall.bmp can
        // still be added.
        std::filesystem::remove(level->TextureDir() + "floor.bmp");
        ScriptedUserInterface askedUi;
        AppContext asked(askedUi);
        asked.log.SetWindowOpen(true);
        askedUi.AnswerBox(answer);
        test::FileSnapshot before = level->Snapshot();

        ActionOutcome outcome = UpdateSwp(asked, level->Files(), {level->TextureDir()});

        ASSERT_EQ(askedUi.Questions().size(), 1u);
        const auto& question = askedUi.Questions()[0];
        EXPECT_EQ(question.title, "Confirm Save Level");
        EXPECT_EQ(question.text,
                  "Some textures were not found, however Ardunel can't accurately determine "
                  "which\ntextures are already in a level, so it may be safe to ignore this "
                  "warning.\n\nDo you want to continue and update the PID and SWP?");
        EXPECT_EQ(question.owner, BoxOwner::None);
        EXPECT_EQ(question.buttons, BoxButtons::YesNo);
        // The flag is recorded as set with the question and must be clear again once the call has
        // returned, whichever answer was given.
        EXPECT_TRUE(question.questionPending);
        EXPECT_FALSE(asked.questionPending);
        EXPECT_TRUE(asked.detailedLog);
        std::string log = askedUi.WindowTextPlain();
        // The summary of the save comes between the problem and the question's lead-in.
        const size_t warning =
            log.find("      WARNING: could not find \"textures\\floor.bmp\" in texture path "
                     "\"" +
                     level->TextureDir() + "\", not added.\n");
        ASSERT_NE(warning, std::string::npos) << log;
        EXPECT_NE(log.find("\nThere were NOTEs, WARNINGs, or ERRORs.\n", warning),
                  std::string::npos)
            << log;
        if (answer == BoxAnswer::No) {
            EXPECT_EQ(outcome, ActionOutcome::Declined);
            EXPECT_TRUE(log.ends_with("Save level canceled.\n"));
            EXPECT_EQ(level->Snapshot(), before);
        } else {
            EXPECT_EQ(outcome, ActionOutcome::Saved);
            // Only the texture pages and directory change; geometry and scene stay.
            test::FileSnapshot after = level->Snapshot();
            for (const char* kept : {"level.grf", "level.scn"})
                EXPECT_EQ(after.at(level->Dir().File(kept)), before.at(level->Dir().File(kept)));
            EXPECT_NE(after.at(level->Files().pidPath), before.at(level->Files().pidPath));
            // The SWP length stored in the SPZ has to agree with the file on disk after the save.
            EXPECT_EQ(ReadSpzSwpLength(level->Files().spzPath), FileSize(level->Files().swpPath));
        }
    }
}

TEST_F(UpdateSwpTest, AGeometryFileThatCannotBeLoadedEndsTheUpdate) {
    level->Dir().Write("level.grf", std::string("not a geometry file"));
    // Taken after the geometry file was spoiled, so the comparison covers only what UpdateSwp
    // does.
    test::FileSnapshot before = level->Snapshot();
    EXPECT_EQ(UpdateSwp(ctx, level->Files(), {level->TextureDir()}),
              ActionOutcome::LevelUnreadable);
    EXPECT_NE(Log().find("ERROR: Could not load \"" + level->Files().grfPath + "\": "),
              std::string::npos);
    EXPECT_EQ(Log().find("Loading textures"), std::string::npos);
    EXPECT_EQ(level->Snapshot(), before);
}

TEST_F(UpdateSwpTest, RunningOutOfTextureSpaceLeavesTheLevelAsItWas) {
    // One block of primary space holds no page: the small mip levels find no room.
    MakeLevel(2 * kBlock, true);
    test::FileSnapshot before = level->Snapshot();
    EXPECT_EQ(UpdateSwp(ctx, level->Files(), {level->TextureDir()}),
              ActionOutcome::OutOfTextureSpace);
    // The flag has to be on after a failure too, just as after a save, a refusal or a run with
    // nothing to add.
    EXPECT_TRUE(ctx.detailedLog);
    EXPECT_EQ(level->Snapshot(), before);
    EXPECT_EQ(Log().find("done."), std::string::npos);
}

TEST_F(UpdateSwpTest, TheActionTakesTheDirectoryOfTheChosenFileAndRemembersIt) {
    level->Dir().Write("textures/notes.txt", std::string("any file will do"));
    // The chosen file is no bitmap: only its directory counts, which is why wall.bmp beside it
    // gets added.
    ui.AnswerFile(level->TextureDir() + "notes.txt");
    UpdateSwpAction(ctx, level->Files());

    ASSERT_FALSE(ui.Questions().empty());
    const auto& choice = ui.Questions()[0];
    EXPECT_EQ(choice.kind, ScriptedUserInterface::Kind::ChooseFile);
    EXPECT_EQ(choice.title, "Select any file from import directory");
    EXPECT_EQ(choice.text, "/||Texture files (.bmp)|*.bmp");
    // The setting keeps the full path with the file name, which the next choice splits into its
    // start directory and its proposed name.
    EXPECT_EQ(ctx.settings.ReadSettingString("Paths", "BmpImportPath", ""),
              level->TextureDir() + "notes.txt");
    EXPECT_NE(Log().find("  Added Texture: " + level->TextureDir() + "wall.bmp \n"),
              std::string::npos);

    // The next choice starts where the last one was made.
    ui.AnswerFile("");
    // An empty answer stands for a choice that was called off, and the action then ends without an
    // update.
    UpdateSwpAction(ctx, level->Files());
    EXPECT_EQ(ui.Questions().back().text,
              level->TextureDir() + "|notes.txt|Texture files (.bmp)|*.bmp");
    EXPECT_TRUE(Log().ends_with("Load aborted.\n"));
}

TEST_F(UpdateSwpTest, TheProgramEndsWithExitCodeThreeAfterRunningOutOfTextureSpace) {
    MakeLevel(2 * kBlock, false);
    test::TempDir logDir;
    ui.AnswerBox(BoxAnswer::Ok); // the start-up warning
    ui.AnswerAction(kActionUpdateSwp);
    // The two file answers must be queued in this order: first the scene to open, then a file from
    // the import directory.
    ui.AnswerFile(level->Files().scnPath);
    ui.AnswerFile(level->TextureDir() + "wall.bmp");
    StartupOptions options;
    options.logFilePath = logDir.File("log.txt");
    options.openSettingsFile = false;
    ActionTable actions;
    actions.updateSwp = StandardActions().updateSwp;
    test::FileSnapshot before = level->Snapshot();

    EXPECT_EQ(RunArdunel(ctx, actions, options), 3);
    EXPECT_EQ(level->Snapshot(), before);
    // A count of one shows that the loop stops after the failure instead of offering another
    // action.
    int actionsChosen = 0;
    for (const auto& question : ui.Questions())
        actionsChosen += question.kind == ScriptedUserInterface::Kind::ChooseAction;
    EXPECT_EQ(actionsChosen, 1);
    EXPECT_NE(test::ReadFileText(options.logFilePath).find("Ran out of texture space"),
              std::string::npos);
}

} // namespace
} // namespace ardunel
