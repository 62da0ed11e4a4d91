/*
 * Tests the program's main loop, RunArdunel, with a scripted user and, in most tests, a table of
 * actions that only record their calls. A test queues its answers, runs the loop in a temporary
 * start directory and then looks at the recorded calls, the questions, the windows and the log
 * file. Unless the opening warning is declined, the script has to end with the exit action,
 * because the loop goes on to another cycle after each action. One test runs the standard actions
 * instead, and the last one checks the closing of the message window without running the loop.
 */
#include "actions/action_loop.h"
#include "actions/context.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace ardunel {
namespace {

// Runs the program in a temporary start directory with a scripted user.
struct ActionLoopFixture : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    // Must stay below `ui`: members are constructed in the order of their declaration, and the
    // context is built from the interface.
    AppContext ctx{ui};
    std::string previousDirectory;
    StartupOptions options;
    std::vector<std::pair<std::string, bool>> calls; // (action, forWriting seen by the locator)

    // The loop takes the working directory as its start directory, so the process moves into the
    // temporary one. That setting belongs to the whole process, hence the old directory is kept
    // for TearDown.
    void SetUp() override {
        char buffer[4096];
        previousDirectory = getcwd(buffer, sizeof buffer);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        options.openSettingsFile = false;
        // A question without a queued answer fails the test and shows its text, so an extra
        // message box cannot pass unnoticed.
        ui.OnUnscripted([](const ScriptedUserInterface::Question& q) {
            ADD_FAILURE() << "unscripted question: " << q.title << ": " << q.text;
        });
    }
    // Runs before the members are destroyed, so the process has left the temporary directory by
    // the time `dir` goes away.
    void TearDown() override { (void)chdir(previousDirectory.c_str()); }

    // Import and restore record whether an SWP path reached them, which shows the mode the level
    // was located in. The other three record a fixed flag, so for them a test learns only that
    // they ran. `whole` tells the two import actions apart, as they share one function.
    ActionTable RecordingActions() {
        ActionTable table;
        table.importModel = [this](AppContext&, const LevelFiles& files, bool whole) {
            calls.push_back({whole ? "directory" : "model", !files.swpPath.empty()});
            return CycleEnd::Continue;
        };
        table.updateSwp = [this](AppContext&, const LevelFiles&) {
            calls.push_back({"swp", true});
            return CycleEnd::Continue;
        };
        table.verifyLevel = [this](AppContext& c, const LevelFiles&) {
            // Leaves a line in the log that EachCycleHasAFreshWindow searches for.
            c.LogMessage("verifying\n");
            calls.push_back({"verify", false});
        };
        table.extractModel = [this](AppContext&, const LevelFiles&) {
            calls.push_back({"extract", false});
        };
        table.restoreBackup = [this](AppContext&, const LevelFiles& files) {
            calls.push_back({"restore", !files.swpPath.empty()});
        };
        return table;
    }

    // Without these files the loop shows one message box for each list, and the script would need
    // an Ok for both.
    void WriteSupportLists() {
        dir.Write("Ardunel.knownvalues.txt", "Class\n");
        dir.Write("Ardunel.ignoretextures.txt", "sky.bmp\n");
    }
    // The recording actions never open the files, so sixteen filler bytes are enough for them.
    void WriteLevel(bool withSwp) {
        for (const char* file : {"be.scn", "be.grf", "be-130.pid"})
            dir.Write(std::string("level/") + file, std::string(16, 'x'));
        if (withSwp)
            dir.Write("level/be-130.swp", std::string(16, 'x'));
    }
};

TEST_F(ActionLoopFixture, ExitRightAwayLogsTheHeaderOnlyToTheFile) {
    WriteSupportLists();
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerAction(kActionExit);
    EXPECT_EQ(RunArdunel(ctx, RecordingActions(), options), 0);
    EXPECT_EQ(ui.WindowsOpened(), 0);
    EXPECT_EQ(ui.WindowText(), "");
    std::string log = test::ReadFileText(dir.File("Ardunel_log.txt"));
    // With position 0, rfind can match only at the very start, so the test fails if anything is
    // written before the header.
    EXPECT_EQ(log.rfind("Ardunel debug log\n=================\n", 0), 0u) << log;
    EXPECT_NE(log.find("Found \"" + dir.File("Ardunel.knownvalues.txt") + "\":\n"),
              std::string::npos);
    EXPECT_EQ(ctx.startDirectory, dir.Path());
    EXPECT_EQ(ctx.settingsPath, dir.File("Ardunel.ini"));
    EXPECT_EQ(ctx.supportLists.knownValues.count("Class"), 1u);
    EXPECT_EQ(ctx.supportLists.ignoreTextures.count("sky.bmp"), 1u);
}

// No support list is written here, yet a single question is expected: declining the warning must
// end the run before the lists are missed and before an action is asked for.
TEST_F(ActionLoopFixture, DeclinedWarningEndsTheProgramAtOnce) {
    ui.AnswerBox(BoxAnswer::Cancel);
    EXPECT_EQ(RunArdunel(ctx, RecordingActions(), options), 0);
    ASSERT_EQ(ui.Questions().size(), 1u);
    EXPECT_EQ(ui.Questions()[0].title, "Ardunel Technology Preview");
    EXPECT_EQ(ui.Questions()[0].buttons, BoxButtons::OkCancel);
}

// Four questions are expected: the warning, one message for each of the two lists, the ignored
// textures first, and the choice of action. The first three take the Ok answers.
TEST_F(ActionLoopFixture, MissingSupportListsShowAMessageAndGoOn) {
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    ASSERT_EQ(ui.Questions().size(), 4u);
    EXPECT_EQ(ui.Questions()[1].title, "Message");
    EXPECT_EQ(ui.Questions()[1].text,
              "Couldn't locate file \"" + dir.File("Ardunel.ignoretextures.txt") + "\"\n");
    EXPECT_EQ(ui.Questions()[2].text,
              "Couldn't locate file \"" + dir.File("Ardunel.knownvalues.txt") + "\"\n");
    EXPECT_NE(test::ReadFileText(dir.File("Ardunel_log.txt"))
                  .find("Couldn't find \"" + dir.File("Ardunel.knownvalues.txt") + "\"\n\n"),
              std::string::npos);
}

TEST_F(ActionLoopFixture, SupportListsAreFoundInFurtherPlaces) {
    test::TempDir installed;
    installed.Write("Ardunel.knownvalues.txt", "Class\n");
    installed.Write("Ardunel.ignoretextures.txt", "sky.bmp\n");
    // The first directory does not exist, so the search has to pass over it and reach the second.
    // Two questions, the warning and the action, then prove that no list was reported missing.
    options.supportListDirectories = {dir.File("nowhere"), installed.Path()};
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    EXPECT_EQ(ui.Questions().size(), 2u);
    EXPECT_EQ(ctx.supportLists.knownValues.count("Class"), 1u);
}

TEST_F(ActionLoopFixture, CancelledLevelChoiceLogsLoadAbortedAndStillWaitsForClose) {
    WriteSupportLists();
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerAction(kActionImportModel);
    ui.AnswerFile("");
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    EXPECT_TRUE(calls.empty());
    // The window opens before the level is chosen, so it exists although no action was called, and
    // it must be closable for the user to leave it.
    EXPECT_EQ(ui.WindowsOpened(), 1);
    EXPECT_EQ(ui.WindowTextPlain(), "Welcome to Ardunel.\nPlease select level and file or "
                                    "directory to import.\n\nLoad aborted.\n");
    EXPECT_TRUE(ui.CloseEnabled());
}

TEST_F(ActionLoopFixture, DispatchesEachActionWithItsLocatorMode) {
    WriteSupportLists();
    WriteLevel(/*withSwp=*/false);
    ui.AnswerBox(BoxAnswer::Ok);
    // Without texture pages only the reading actions get through the locator.
    struct Step {
        int id;
        // Whether the cycle shows a message box that has to be answered, as the three saving
        // actions do when the SWP is missing.
        bool needsBox;
    } steps[] = {{kActionVerifyLevel, false},
                 {kActionExtractModel, false},
                 {kActionImportModel, true},
                 {kActionImportDirectory, true},
                 {kActionUpdateSwp, true}};
    for (const Step& step : steps) {
        ui.AnswerAction(step.id);
        ui.AnswerFile(dir.File("level/be.scn"));
        if (step.needsBox)
            ui.AnswerBox(BoxAnswer::Ok);
    }
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    EXPECT_EQ(calls,
              (std::vector<std::pair<std::string, bool>>{{"verify", false}, {"extract", false}}));
    // All five cycles open a window, also the three that end before their action is called.
    EXPECT_EQ(ui.WindowsOpened(), 5);

    // `calls` belongs to the fixture and would still hold the first run's entries. The second run
    // gets its own interface and context, so its script and state start empty.
    calls.clear();
    WriteLevel(/*withSwp=*/true);
    ScriptedUserInterface ui2;
    AppContext ctx2(ui2);
    ui2.AnswerBox(BoxAnswer::Ok);
    // With the SWP in place no extra Ok is queued: the same three actions must now get through
    // without a message.
    for (int id : {kActionImportModel, kActionImportDirectory, kActionUpdateSwp}) {
        ui2.AnswerAction(id);
        ui2.AnswerFile(dir.File("level/be.scn"));
    }
    ui2.AnswerAction(kActionExit);
    RunArdunel(ctx2, RecordingActions(), options);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{
                         {"model", true}, {"directory", true}, {"swp", true}}));
}

// A restore writes the level, so it gets it as the saving actions do; where backups are kept
// and how many comes from the settings.
TEST_F(ActionLoopFixture, RestoreBackupGetsTheLevelForWritingAndTheBackupSettings) {
    WriteSupportLists();
    WriteLevel(/*withSwp=*/true);
    // Written before the run, because the loop turns the settings into `saveSetup`: the text "2"
    // has to arrive as the number 2.
    ctx.settings.WriteSettingString("Backups", "Directory", "kept");
    ctx.settings.WriteSettingString("Backups", "Kept", "2");
    ui.AnswerBox(BoxAnswer::Ok);
    ui.AnswerAction(kActionRestoreBackup);
    ui.AnswerFile(dir.File("level/be.scn"));
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    EXPECT_EQ(calls, (std::vector<std::pair<std::string, bool>>{{"restore", true}}));
    EXPECT_EQ(ctx.saveSetup.backup.directory, "kept");
    EXPECT_EQ(ctx.saveSetup.backup.keep, 2);
    EXPECT_TRUE(ctx.saveSetup.backup.enabled);
}

TEST_F(ActionLoopFixture, EachCycleHasAFreshWindow) {
    WriteSupportLists();
    WriteLevel(true);
    ui.AnswerBox(BoxAnswer::Ok);
    for (int i = 0; i < 2; ++i) {
        ui.AnswerAction(kActionVerifyLevel);
        ui.AnswerFile(dir.File("level/be.scn"));
    }
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, RecordingActions(), options);
    EXPECT_EQ(ui.WindowsOpened(), 2);
    EXPECT_FALSE(ui.WindowOpen());
    std::string log = test::ReadFileText(dir.File("Ardunel_log.txt"));
    size_t first = log.find("verifying\n");
    ASSERT_NE(first, std::string::npos);
    // The search starts one character after the first hit, so it can only find a second line. Both
    // cycles therefore end up in the same log file, though each had its own window.
    EXPECT_NE(log.find("verifying\n", first + 1), std::string::npos);
}

// The pages are offered once an action is done with the level, and not when the user cancelled
// before anything was read.
TEST_F(ActionLoopFixture, StandardActionsOfferTheLevelsPagesWhenDoneWithIt) {
    WriteSupportLists();
    WriteLevel(true);
    ui.AnswerBox(BoxAnswer::Ok);
    // Two cycles but one offer: the import is given up at the model choice and must add none, so
    // the single entry belongs to the verification.
    ui.AnswerAction(kActionImportModel);
    ui.AnswerFile(dir.File("level/be.scn"));
    ui.AnswerFile(""); // no model chosen
    ui.AnswerAction(kActionVerifyLevel);
    ui.AnswerFile(dir.File("level/be.scn"));
    ui.AnswerAction(kActionExit);
    RunArdunel(ctx, StandardActions(), options);
    ASSERT_EQ(ui.Offered().size(), 1u);
    EXPECT_TRUE(ui.Offered()[0].pidPath.ends_with("be-130.pid")) << ui.Offered()[0].pidPath;
    EXPECT_TRUE(ui.Offered()[0].swpPath.ends_with("be-130.swp")) << ui.Offered()[0].swpPath;
}

TEST_F(ActionLoopFixture, PendingQuestionKeepsTheWindowOpen) {
    // The flag is set by hand in place of a real question. The first close must leave
    // closeRequested false; the same call after the flag is cleared must set it.
    ctx.questionPending = true;
    ui.EnableMessageWindowClose();
    ui.WaitForMessageWindowClose();
    EXPECT_FALSE(ctx.closeRequested);
    ctx.questionPending = false;
    ui.WaitForMessageWindowClose();
    EXPECT_TRUE(ctx.closeRequested);
}

} // namespace
} // namespace ardunel
