#include "actions/action_loop.h"
#include "actions/context.h"
#include "actions/save_gate.h"
#include "formats/container/container.h"
#include "gui/action_chooser.h"
#include "gui/base_instance_dialog.h"
#include "gui/import_options_dialog.h"
#include "gui/message_window.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "gui_robot.h"
#include "level/change_summary.h"
#include "platform/durable_files.h"
#include "support/bitmap_writer.h"
#include "support/temp_dir.h"
#include "support/text_model.h"
#include "support/texture_level.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <cstring>
#include <thread>
#include <unistd.h>

namespace ardunel {
namespace {

using test::ActiveModal;
using test::GuiRobot;

constexpr const char* kWelcome =
    "Welcome to Ardunel.\nPlease select level and file or directory to import.\n\n";
constexpr const char* kCancelledLine =
    "\nAction cancelled: it stopped before saving, nothing was saved.\n";

// Holds the action at its first safe point in `step` until the user has asked for a cancel, so
// that the robot finds the action running there; gives up after a while so that a broken cancel
// fails the test instead of hanging it.
void HoldInStep(ActionProgress& progress, const QString& step) {
    progress.SetSafePointHook([step = step.toStdString()](const ActionProgress& at) {
        if (at.Read().step != step)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!at.CancelRequested() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

// Holds the level save at its first step until the user has asked for a cancel.
class HoldsTheSave : public FileStepWatcher {
public:
    explicit HoldsTheSave(const ActionProgress& progress) : progress_(progress) {}
    int Before(FileStep, const std::string&) override {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!progress_.CancelRequested() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    }

private:
    const ActionProgress& progress_;
};

// A level of one mesh, and beside it a geometry file of one textured mesh "Crate" placed once,
// with its 8-bit bitmap: importing it loads, merges and adds a texture.
struct TexturedImport {
    std::unique_ptr<test::TextureLevel> level;
    std::string model;

    TexturedImport() {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x400000;
        options.withSpz = false;
        level = std::make_unique<test::TextureLevel>(std::move(meshes), options);
        level->Dir().Write("textures/crate.bmp",
                           test::EncodeBitmap(test::PatternBitmap(64, 64, 3)));
        Scene crate;
        crate.meshes.push_back(test::TexturedMesh("Crate", {Material{"crate.bmp", "", ""}}));
        auto instance = std::make_unique<Instance>();
        instance->name = "Crate";
        instance->mesh = crate.meshes.back().get();
        crate.instances.push_back(std::move(instance));
        model = level->TextureDir() + "crate.grf";
        if (!WriteGrf(crate, model, Diagnostics()))
            model.clear();
    }
};

// What the verify action saw of the window while it ran.
struct SeenDuringAction {
    bool ran = false;
    bool windowShown = false;
    bool closeDisabled = false;
    bool otherDialogUp = true;
    bool survivedCloseAttempts = false;
    bool cancelAsked = false;
    std::string levelName;
};

} // namespace

class ProgramTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TempDir> dir_;
    std::string previousDirectory_;

    // The user's answers to the start-up warning and one pass through the chooser.
    static void ConfirmWarning(GuiRobot& robot, QMessageBox::StandardButton answer) {
        robot.Then("the start-up warning", [&robot, answer] {
            auto* box = ActiveModal<QMessageBox>();
            if (box == nullptr || !box->isVisible())
                return false;
            if (box->windowTitle() != "Ardunel Technology Preview" ||
                !box->text().startsWith("IMPORTANT NOTES:\n - Back up the level data files") ||
                !box->text().endsWith("   not have installed the full patch.") ||
                box->standardButtons() != (QMessageBox::Ok | QMessageBox::Cancel))
                robot.Fail("start-up warning title, text or buttons");
            box->button(answer)->click();
            return true;
        });
    }

    static void ChooseAction(GuiRobot& robot, int id) {
        robot.Then("the action chooser", [id] {
            auto* chooser = ActiveModal<ActionChooser>();
            if (chooser == nullptr || !chooser->isVisible())
                return false;
            chooser->Buttons().button(id)->click();
            return true;
        });
    }

    // Picks `path` in the level chooser, or cancels it when empty.
    static void AnswerLevelChooser(GuiRobot& robot, QString path) {
        robot.Then("the level chooser", [&robot, path] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            if (dialog->windowTitle() != "Select Level")
                robot.Fail("level chooser title");
            if (!path.isEmpty())
                return test::PickFile(*dialog, path);
            dialog->reject();
            return true;
        });
    }

    // Waits until the action has ended, checks the text shown and closes the window.
    static void ReviewAndClose(GuiRobot& robot, QtUserInterface& ui, QString expectedText) {
        robot.Then("the message window after the action", [&robot, &ui, expectedText] {
            MessageWindow* window = ui.CurrentMessageWindow();
            if (window == nullptr || !window->CloseButton().isEnabled())
                return false;
            if (!window->isVisible() || QApplication::activeModalWidget() != nullptr)
                robot.Fail("message window hidden or a dialog over it");
            if (window->focusWidget() != &window->CloseButton())
                robot.Fail("Close has no focus");
            const QString shown = window->TextArea().toPlainText();
            if (shown != expectedText)
                robot.Fail("message window shows:\n" + shown.toStdString());
            window->CloseButton().click();
            return true;
        });
    }

    // Waits until the action has ended, keeps the text shown and closes the window.
    static void ReadAndClose(GuiRobot& robot, QtUserInterface& ui, QString& shown) {
        robot.Then("the message window after the action", [&ui, &shown] {
            MessageWindow* window = ui.CurrentMessageWindow();
            if (window == nullptr || !window->CloseButton().isEnabled())
                return false;
            shown = window->TextArea().toPlainText();
            window->CloseButton().click();
            return true;
        });
    }

    // Picks the model and confirms the import options.
    static void ChooseModel(GuiRobot& robot, const std::string& model) {
        robot.Then("the model chooser", [&robot, model] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            if (dialog->windowTitle() != "Select import file")
                robot.Fail("model chooser title");
            return test::PickFile(*dialog, PathFromBytes(model));
        });
        robot.Then("the import options", [] {
            auto* dialog = ActiveModal<ImportOptionsDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            dialog->accept();
            return true;
        });
    }

    static void GiveUpThroughTheMessageWindow(GuiRobot& robot, QtUserInterface& ui) {
        robot.OnGiveUp([&ui] {
            if (MessageWindow* window = ui.CurrentMessageWindow(); window && window->isVisible()) {
                window->EnableClose();
                window->CloseButton().click();
            }
        });
    }

    // The program over its real widgets, and a robot that plays the user through the start of a
    // cycle: the start-up warning confirmed, `action` chosen, `level` picked in the level chooser
    // (cancelled when empty).
    struct Session {
        QtUserInterface ui;
        AppContext ctx{ui};
        GuiRobot robot;

        Session(int action, const QString& level) {
            ui.SetSettings(&ctx.settings);
            GiveUpThroughTheMessageWindow(robot, ui);
            ConfirmWarning(robot, QMessageBox::Ok);
            ChooseAction(robot, action);
            AnswerLevelChooser(robot, level);
        }

        // Queues the choice of Exit after the steps so far and runs the program with the robot
        // playing the user; the program's exit code.
        int RunToExit(const ActionTable& actions) {
            ChooseAction(robot, kActionExit);
            robot.Start();
            const int exitCode = RunArdunel(ctx, actions, StartupOptions{});
            robot.Stop();
            return exitCode;
        }
    };

    ActionTable VerifyingActions(AppContext& ctx, QtUserInterface& ui, SeenDuringAction& seen) {
        ActionTable table = StandardActions();
        table.verifyLevel = [&ctx, &ui, &seen](AppContext&, const LevelFiles& files) {
            seen.ran = true;
            seen.levelName = files.name;
            ctx.LogMessage("Verifying level \"%s\"\n", files.name.c_str());
            // The action runs on a thread of its own; the user's side plays on the GUI thread.
            MessageWindow* window = nullptr;
            ui.RunOnGuiThread([&] {
                window = ui.CurrentMessageWindow();
                seen.windowShown = window != nullptr && window->isVisible();
                if (!seen.windowShown)
                    return;
                seen.closeDisabled = !window->CloseButton().isEnabled();
                seen.otherDialogUp = QApplication::activeModalWidget() != nullptr;
                // The user tries every way out while the action runs.
                window->close();
                QTest::keyClick(window, Qt::Key_Escape);
                QTest::keyClick(window, Qt::Key_Return);
                QTest::mouseClick(&window->CloseButton(), Qt::LeftButton);
            });
            if (!seen.windowShown)
                return;
            ctx.LogMessage("  WARNING: Mesh \"Crate\" has no value group\n");
            ui.RunOnGuiThread(
                [&] { seen.survivedCloseAttempts = window->isVisible() && !ctx.closeRequested; });
            // Closing from the title bar and Escape ask for a cancel instead; this action has no
            // safe point to stop at, so it runs to its end.
            seen.cancelAsked = ctx.progress.CancelRequested();
            ctx.LogMessage("done.\n");
        };
        return table;
    }

private slots:
    void init() {
        dir_ = std::make_unique<test::TempDir>();
        char buffer[4096];
        previousDirectory_ = getcwd(buffer, sizeof buffer);
        QVERIFY(chdir(dir_->Path().c_str()) == 0);
        dir_->Write("Ardunel.knownvalues.txt", "Class\n");
        dir_->Write("Ardunel.ignoretextures.txt", "sky.bmp\n");
        for (const char* file : {"be.scn", "be.grf", "be-130.pid", "be-130.swp"})
            dir_->Write(std::string("level/") + file, std::string(16, 'x'));
    }

    void cleanup() {
        QVERIFY(chdir(previousDirectory_.c_str()) == 0);
        dir_.reset();
    }

    // One whole cycle through the real widgets: warning, chooser, level chooser, the action
    // logging into the message window while the user cannot close it, review, Close, Exit.
    void verifyCycleThroughTheWindows() {
        Session session(kActionVerifyLevel, PathFromBytes(dir_->File("level/be.scn")));
        QtUserInterface& ui = session.ui;
        AppContext& ctx = session.ctx;
        GuiRobot& robot = session.robot;
        SeenDuringAction seen;
        ReviewAndClose(
            robot, ui,
            QString::fromLatin1(kWelcome) +
                "Verifying level \"be\"\n"
                "  WARNING: Mesh \"Crate\" has no value group\n"
                "done.\n"
                "\nCancel asked for, but the action had no safe point left to stop at: it "
                "ran to its end.\n");
        const int exitCode = session.RunToExit(VerifyingActions(ctx, ui, seen));
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(exitCode, 0);

        QVERIFY(seen.ran);
        QCOMPARE(seen.levelName, std::string("be"));
        QVERIFY(seen.windowShown);
        QVERIFY(seen.closeDisabled);
        QVERIFY(!seen.otherDialogUp);
        QVERIFY(seen.survivedCloseAttempts);
        QVERIFY(seen.cancelAsked);

        const std::string log = test::ReadFileText(dir_->File("Ardunel_log.txt"));
        QVERIFY(log.find(std::string(kWelcome) + "Verifying level \"be\"\n") != std::string::npos);
        const std::string ini = test::ReadFileText(dir_->File("Ardunel.ini"));
        QVERIFY2(ini.find("StartupWindow") != std::string::npos, ini.c_str());
        QVERIFY2(ini.find("MainWindow") != std::string::npos, ini.c_str());
        QVERIFY(!ui.CurrentMessageWindow());
    }

    // The program's own Verify Level, run from the widgets: the window shows exactly what went
    // into the log file for the cycle, line breaks and all.
    void verifyLevelShowsWhatItLogs() {
        Session session(kActionVerifyLevel, PathFromBytes(dir_->File("level/be.scn")));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        QString shown;
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        const std::string log = test::ReadFileText(dir_->File("Ardunel_log.txt"));
        const size_t cycle = log.find(kWelcome);
        QVERIFY(cycle != std::string::npos);
        QCOMPARE(shown, TextFromBytes(log.substr(cycle)));
        QVERIFY(shown.size() > qsizetype(std::strlen(kWelcome)));
    }

    // Import Model through the real dialogs: the model chooser, the options, the save question
    // in the message window's bar with what the save would change, while the log stays
    // readable; Yes saves the model into the level, No leaves the level as it was.
    void importModelAsksInTheMessageWindow_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("Yes") << QStringLiteral("Yes");
        QTest::newRow("No") << QStringLiteral("No");
    }

    void importModelAsksInTheMessageWindow() {
        QFETCH(QString, answer);
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.directory.primarySize = 0x400000;
        options.withSpz = false;
        test::TextureLevel level(std::move(meshes), options);
        const std::string model =
            level.Dir().Write("textures/box.tpm", test::TriangleTpm("Box", "4,5,6"));
        const std::vector<uint8_t> original = test::ReadFileBytes(level.Files().grfPath);

        Session session(kActionImportModel, PathFromBytes(level.Files().scnPath));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        QString shown;
        ChooseModel(robot, model);
        robot.Then("the save question", [&robot, &ui, answer] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            if (test::WaitingQuestionBar() == nullptr)
                robot.Fail("the save question is not in the message window");
            if (question->title != "Confirm Save Level" ||
                question->text != "The import appears to have worked, but you may like to "
                                  "review the messages window.\n\nDo you want to continue with "
                                  "level save?" ||
                question->buttons.size() != 2 || !question->buttons.contains("Yes") ||
                !question->buttons.contains("No") || question->defaultButton != "Yes")
                robot.Fail("save question title, text or buttons: " + question->text.toStdString());
            // The summary is beside the question and in the log, which the user can scroll to
            // its start and read while the question waits.
            QPlainTextEdit& log = ui.CurrentMessageWindow()->TextArea();
            if (question->detail.isEmpty() || !log.toPlainText().contains(question->detail))
                robot.Fail("summary: " + question->detail.toStdString());
            QTest::keyClick(&log, Qt::Key_Home, Qt::ControlModifier);
            if (log.verticalScrollBar()->value() != 0 || !log.cursorForPosition(QPoint(1, 1))
                                                              .block()
                                                              .text()
                                                              .startsWith("Welcome to Ardunel."))
                robot.Fail("the log cannot be scrolled to its start");
            question->press(answer);
            return true;
        });
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        Scene saved;
        QVERIFY(LoadScene(saved, level.Files().grfPath, Diagnostics()));
        if (answer == "Yes") {
            QVERIFY2(shown.contains("\ndone.\n"), shown.toStdString().c_str());
            QCOMPARE(saved.instances.size(), size_t{2});
            QCOMPARE(saved.instances.back()->name, std::string("Box"));
        } else {
            QVERIFY2(shown.contains("\nSave level canceled.\n"), shown.toStdString().c_str());
            QVERIFY(test::ReadFileBytes(level.Files().grfPath) == original);
        }
    }

    // An ERROR logged by the action makes No the save question's default; without one it is
    // Yes. Enter in the window takes the default.
    void saveQuestionDefaultsToNoAfterAnError_data() {
        QTest::addColumn<int>("logged"); // a ProblemCode, or -1 for none
        QTest::addColumn<QString>("defaultButton");
        QTest::newRow("nothing") << -1 << "Yes";
        QTest::newRow("a warning") << int(ProblemCode::VerifyMeshSize) << "Yes";
        QTest::newRow("an error") << int(ProblemCode::LevelGrfUnreadable) << "No";
    }

    void saveQuestionDefaultsToNoAfterAnError() {
        QFETCH(int, logged);
        QFETCH(QString, defaultButton);
        QtUserInterface ui;
        AppContext ctx(ui);
        ui.OpenMessageWindow();
        ctx.log.SetWindowOpen(true);
        if (logged >= 0)
            ctx.report.Problem(static_cast<ProblemCode>(logged), "ERROR or WARNING: here\n");
        ChangeSummary summary;
        summary.meshes.added = {"Box"};
        LogChangeSummary(ctx.report, summary);
        GuiRobot robot;
        robot.Then("the save question", [&] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            if (question->title != "Confirm Save Level" ||
                question->defaultButton != defaultButton || question->detail.isEmpty())
                robot.Fail("title, default or summary: " + question->defaultButton.toStdString());
            QTest::keyClick(ui.CurrentMessageWindow(), Qt::Key_Return);
            return true;
        });
        robot.Start();
        const bool saving = AskToSave(ctx, SavePolicy{}, "Save?", summary);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(saving, defaultButton == "Yes");
        ctx.log.SetWindowOpen(false);
        ui.CloseMessageWindow();
    }

    // Extract Model through the real dialogs: the level's base instances are listed, the filter
    // finds one, and the model goes to the file chosen; Cancel in the list ends the action as a
    // cancelled choice does.
    void extractModelChoosesFromTheBaseInstances_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("choose") << true;
        QTest::newRow("cancel") << false;
    }

    void extractModelChoosesFromTheBaseInstances() {
        QFETCH(bool, choose);
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        meshes.push_back(test::TexturedMesh("Crate", {}));
        test::TextureLevel::Options options;
        options.withSpz = false;
        test::TextureLevel level(std::move(meshes), options);
        const std::string output = dir_->File("crate.obj");

        Session session(kActionExtractModel, PathFromBytes(level.Files().scnPath));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        QString shown;
        robot.Then("the base instance list", [&robot, choose] {
            auto* dialog = ActiveModal<BaseInstanceDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            QStringList listed;
            for (int row = 0; row < dialog->List().count(); ++row)
                listed << dialog->List().item(row)->text();
            if (listed != QStringList{"Crate", "Floor"})
                robot.Fail("listed: " + listed.join(' ').toStdString());
            if (!choose) {
                dialog->reject();
                return true;
            }
            QTest::keyClicks(&dialog->Filter(), QStringLiteral("cr"));
            dialog->OkButton().click();
            return true;
        });
        if (choose) {
            robot.Then("the output chooser", [output] {
                auto* dialog = ActiveModal<QFileDialog>();
                return dialog != nullptr && dialog->isVisible() &&
                       test::PickFile(*dialog, PathFromBytes(output));
            });
        }
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        if (choose) {
            QVERIFY2(shown.contains("Model to export: \"Crate\""), shown.toStdString().c_str());
            QVERIFY(!test::ReadFileText(output).empty());
        } else {
            QVERIFY2(shown.endsWith("Loading level...\nLoad aborted.\n"),
                     shown.toStdString().c_str());
        }
    }

    // The user cancels while the action is in one of its long steps: the window answers and
    // shows the step, the action stops at its next safe point without asking to save, and every
    // file of the level is as it was.
    void cancelStopsTheActionAndSavesNothing_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("how");
        QTest::newRow("import, loading the level, Cancel")
            << int(kActionImportModel) << QStringLiteral("Loading the level")
            << QStringLiteral("cancel");
        QTest::newRow("import, merging, Escape")
            << int(kActionImportModel) << QStringLiteral("Merging") << QStringLiteral("escape");
        QTest::newRow("import, scanning textures, Cancel")
            << int(kActionImportModel) << QStringLiteral("Scanning textures")
            << QStringLiteral("cancel");
        QTest::newRow("import, packing textures, title bar")
            << int(kActionImportModel) << QStringLiteral("Packing textures")
            << QStringLiteral("close");
        QTest::newRow("verify, verifying, Cancel")
            << int(kActionVerifyLevel) << QStringLiteral("Verifying the level")
            << QStringLiteral("cancel");
    }

    void cancelStopsTheActionAndSavesNothing() {
        QFETCH(int, action);
        QFETCH(QString, step);
        QFETCH(QString, how);
        TexturedImport import;
        QVERIFY(!import.model.empty());
        const test::FileSnapshot before = import.level->Snapshot();

        Session session(action, PathFromBytes(import.level->Files().scnPath));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        HoldInStep(session.ctx.progress, step);
        if (action == kActionImportModel)
            ChooseModel(robot, import.model);
        robot.Then("the action in step " + step.toStdString(), [&robot, &ui, step, how] {
            MessageWindow* window = ui.CurrentMessageWindow();
            if (window == nullptr || window->StepLabel().text() != step)
                return false;
            if (!window->CancelButton().isEnabled() || window->CloseButton().isEnabled() ||
                !window->ProgressBar().isVisible())
                robot.Fail("while the action runs, Cancel and the progress show and Close waits");
            if (how == QLatin1String("cancel"))
                QTest::mouseClick(&window->CancelButton(), Qt::LeftButton);
            else if (how == QLatin1String("escape"))
                QTest::keyClick(window, Qt::Key_Escape);
            else
                window->close();
            if (!window->isVisible())
                robot.Fail("the window went away instead of cancelling");
            return true;
        });
        QString shown;
        robot.Then("the message window after the cancel", [&robot, &ui, &shown] {
            MessageWindow* window = ui.CurrentMessageWindow();
            if (window == nullptr || !window->CloseButton().isEnabled())
                return false;
            if (window->CancelButton().isEnabled() || window->ProgressBar().isVisible())
                robot.Fail("Cancel or the progress still show after the action");
            shown = window->TextArea().toPlainText();
            window->CloseButton().click();
            return true;
        });
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        QVERIFY2(shown.endsWith(QString::fromLatin1(kCancelledLine)), shown.toStdString().c_str());
        QVERIFY2(!shown.contains("Continue with level save?"), shown.toStdString().c_str());
        // Stopping is no failure: no ERROR line tells of a load or save that went wrong.
        if (action == kActionImportModel)
            QVERIFY2(!shown.contains("ERROR"), shown.toStdString().c_str());
        const std::string log = test::ReadFileText(dir_->File("Ardunel_log.txt"));
        QVERIFY(log.find(kCancelledLine) != std::string::npos);
        QVERIFY(import.level->Snapshot() == before);
    }

    // A cancel during the save waits for it: the level is saved whole, only the verification
    // after the save is skipped, and the log says so.
    void cancelDuringTheSaveWaitsForItsEnd() {
        TexturedImport import;
        QVERIFY(!import.model.empty());
        Session session(kActionImportModel, PathFromBytes(import.level->Files().scnPath));
        HoldsTheSave holding(session.ctx.progress);
        session.ctx.saveSetup.watcher = &holding;
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        ChooseModel(robot, import.model);
        robot.Then("the save question", [] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            question->press("Yes");
            return true;
        });
        robot.Then("the action saving", [&ui] {
            MessageWindow* window = ui.CurrentMessageWindow();
            if (window == nullptr || window->StepLabel().text() != "Saving the level")
                return false;
            QTest::mouseClick(&window->CancelButton(), Qt::LeftButton);
            return true;
        });
        QString shown;
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        QVERIFY2(shown.endsWith("\nAction cancelled after the level was saved: the save was "
                                "finished as a whole, the rest of the action was skipped.\n"),
                 shown.toStdString().c_str());
        QVERIFY2(!shown.contains("Finished verification."), shown.toStdString().c_str());
        Scene saved;
        QVERIFY(LoadScene(saved, import.level->Files().grfPath, Diagnostics()));
        QCOMPARE(saved.instances.size(), size_t{2});
        QCOMPARE(saved.instances.back()->name, std::string("Crate"));
    }

    // Cancel while the save question waits in the bar takes the question back: the action
    // stops as cancelled, not as declined, and nothing is written.
    void cancelAtTheSaveQuestionStopsTheAction() {
        TexturedImport import;
        QVERIFY(!import.model.empty());
        const test::FileSnapshot before = import.level->Snapshot();
        Session session(kActionImportModel, PathFromBytes(import.level->Files().scnPath));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        ChooseModel(robot, import.model);
        robot.Then("the save question", [&robot, &ui] {
            if (test::WaitingQuestionBar() == nullptr)
                return false;
            MessageWindow* window = ui.CurrentMessageWindow();
            if (!window->CancelButton().isEnabled())
                robot.Fail("Cancel is not offered while the save question waits");
            QTest::mouseClick(&window->CancelButton(), Qt::LeftButton);
            return true;
        });
        QString shown;
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        QVERIFY2(shown.endsWith(QString::fromLatin1(kCancelledLine)), shown.toStdString().c_str());
        QVERIFY2(!shown.contains("Save level canceled."), shown.toStdString().c_str());
        QVERIFY(import.level->Snapshot() == before);
    }

    // Restore Backup through the real dialogs: the backups are listed, the file chooser opens
    // where they are, a file of one names it, and after the question its files are the level's.
    void restoreBackupPutsTheFilesBack() {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(test::TexturedMesh("Floor", {}));
        test::TextureLevel::Options options;
        options.withSpz = false;
        test::TextureLevel level(std::move(meshes), options);
        const std::string grf = level.Files().grfPath;
        const std::vector<uint8_t> original = test::ReadFileBytes(grf);
        const std::string backup =
            level.Dir().Write(".ardunel-backups/level-20260101T000000Z/level.grf", original);
        level.Dir().Write("level.grf", std::string("changed since"));

        Session session(kActionRestoreBackup, PathFromBytes(level.Files().scnPath));
        QtUserInterface& ui = session.ui;
        GuiRobot& robot = session.robot;
        QString shown;
        robot.Then("the backup chooser", [&robot, &level, backup] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            if (dialog->windowTitle() != "Select any file of the backup to restore")
                robot.Fail("backup chooser title");
            if (dialog->directory().absolutePath() !=
                PathFromBytes(level.Dir().File(".ardunel-backups")))
                robot.Fail("backup chooser opened in " +
                           dialog->directory().absolutePath().toStdString());
            return test::PickFile(*dialog, PathFromBytes(backup));
        });
        robot.Then("the restore question", [&robot] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            if (question->title != "Confirm Restore Level")
                robot.Fail("restore question title");
            question->press("Yes");
            return true;
        });
        ReadAndClose(robot, ui, shown);
        session.RunToExit(StandardActions());
        QVERIFY2(robot.Done(), robot.Failure().c_str());

        QVERIFY2(shown.contains("level-20260101T000000Z  2026-01-01 00:00:00 UTC  level.grf"),
                 shown.toStdString().c_str());
        QVERIFY2(shown.contains("Restored 1 file(s) of the level"), shown.toStdString().c_str());
        QVERIFY(test::ReadFileBytes(grf) == original);
    }

    // A cancelled level choice still leaves the cycle in review: the window says so and waits.
    void cancelledLevelChoiceIsReviewedToo() {
        Session session(kActionVerifyLevel, QString());
        QtUserInterface& ui = session.ui;
        AppContext& ctx = session.ctx;
        GuiRobot& robot = session.robot;
        SeenDuringAction seen;
        ReviewAndClose(robot, ui, QString::fromLatin1(kWelcome) + "Load aborted.\n");
        session.RunToExit(VerifyingActions(ctx, ui, seen));
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QVERIFY(!seen.ran);
    }

    void declinedWarningEndsTheProgram() {
        QtUserInterface ui;
        AppContext ctx(ui);
        ui.SetSettings(&ctx.settings);
        SeenDuringAction seen;
        GuiRobot robot;
        ConfirmWarning(robot, QMessageBox::Cancel);
        robot.Start();
        QCOMPARE(RunArdunel(ctx, VerifyingActions(ctx, ui, seen), StartupOptions{}), 0);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
    }

    // A request to quit reaches the core once, through the next event pump; while the program
    // waits for the user to close the message window, it ends the wait.
    void quitRequestIsReportedOnce() {
        QtUserInterface ui;
        std::atomic<bool> closeRequested = false;
        std::atomic<bool> questionPending = false;
        ui.AttachFlags(&closeRequested, &questionPending);
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        QVERIFY(ui.PumpMessages());
        QVERIFY(!ui.PumpMessages());

        ui.OpenMessageWindow();
        QCoreApplication::postEvent(QCoreApplication::instance(), new QEvent(QEvent::Quit));
        while (!closeRequested)
            ui.WaitForMessageWindowClose();
        ui.CloseMessageWindow();
        ui.AttachFlags(nullptr, nullptr);
    }
};

} // namespace ardunel

int RunProgramTests(int argc, char** argv) {
    ardunel::ProgramTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "program_test.moc"
