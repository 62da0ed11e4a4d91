// Plays one session of the desktop program on a real display and saves what the user sees as
// PNG files: the start-up warning, the action chooser, the level chooser, the message window
// while Verify Level runs (its step, progress and Cancel), the message window after Verify Level
// (its problems listed and counted) and its texture pages tab, the action chooser with a level
// dropped on it, the level chooser with the recent levels, Update SWP's texture directory chooser,
// the import options with a preview of a model, a save question in the message window's bar with
// its summary, and the list of base instances Extract Model chooses from. scripts/screenshots
// runs it under Xvfb.
//
//   gui_screenshot_driver OUT_DIR [LEVEL.scn [MODEL]]
//
// Without a level it verifies a made-up level of placeholder files; without a model the preview
// shows a small generated one. It works in a temporary start directory, so the user's own
// settings and log stay untouched.
#include "actions/action_loop.h"
#include "actions/context.h"
#include "gui/action_chooser.h"
#include "gui/base_instance_dialog.h"
#include "gui/import_options_dialog.h"
#include "gui/message_window.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "gui/question_bar.h"
#include "gui/texture_pages_view.h"
#include "gui_robot.h"
#include "import/import_options.h"
#include "import/model_preview.h"
#include "support/temp_dir.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <thread>
#include <unistd.h>

namespace {

using namespace ardunel;
using test::ActiveModal;
using test::GuiRobot;

// Time for a window that has just come up to be drawn before it is photographed.
constexpr qint64 kSettleMs = 400;

class Photographer {
public:
    explicit Photographer(QString directory) : directory_(std::move(directory)) {}

    // True once the window has been up long enough and its picture is saved.
    bool Shoot(QWidget& window, const QString& name) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        if (&window != waitingFor_) {
            waitingFor_ = &window;
            seenAt_ = now;
        }
        if (now - seenAt_ < kSettleMs)
            return false;
        waitingFor_ = nullptr;
        const QRect frame = window.frameGeometry();
        QPixmap picture =
            window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
        if (picture.isNull())
            picture = window.grab();
        const QString path = directory_ + QLatin1Char('/') + name;
        if (!picture.save(path)) {
            failed_ = true;
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        } else {
            std::printf("%s\n", qPrintable(path));
        }
        return true;
    }

    bool Failed() const { return failed_; }

private:
    QString directory_;
    QWidget* waitingFor_ = nullptr;
    qint64 seenAt_ = 0;
    bool failed_ = false;
};

template <typename T> T* VisibleModal() {
    T* widget = ActiveModal<T>();
    return widget != nullptr && widget->isVisible() ? widget : nullptr;
}

constexpr const char* kHeldStep = "Verifying the level";

// Holds the action in kHeldStep until `released`, so that the window can be photographed while
// the action runs.
void HoldVerification(ActionProgress& progress, const std::atomic<bool>& released) {
    progress.SetSafePointHook([&released](const ActionProgress& at) {
        if (at.Read().step != kHeldStep)
            return;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!released && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
}

void PlayVerifyCycle(GuiRobot& robot, Photographer& camera, QtUserInterface& ui,
                     const QString& level, std::atomic<bool>& released) {
    robot.Then("the start-up warning", [&] {
        auto* box = VisibleModal<QMessageBox>();
        if (box == nullptr || !camera.Shoot(*box, "startup-warning.png"))
            return false;
        box->button(QMessageBox::Ok)->click();
        return true;
    });
    robot.Then("the action chooser", [&] {
        auto* chooser = VisibleModal<ActionChooser>();
        if (chooser == nullptr || !camera.Shoot(*chooser, "action-chooser.png"))
            return false;
        chooser->Buttons().button(kActionVerifyLevel)->click();
        return true;
    });
    robot.Then("the level chooser", [&, level] {
        auto* dialog = VisibleModal<QFileDialog>();
        if (dialog == nullptr)
            return false;
        dialog->selectFile(level);
        if (!camera.Shoot(*dialog, "select-level.png"))
            return false;
        return test::PickFile(*dialog, level);
    });
    robot.Then("the message window while Verify Level runs", [&] {
        MessageWindow* window = ui.CurrentMessageWindow();
        if (window == nullptr || window->StepLabel().text() != QLatin1String(kHeldStep) ||
            !camera.Shoot(*window, "message-window-progress.png"))
            return false;
        released = true;
        return true;
    });
    robot.Then("the message window after Verify Level", [&] {
        MessageWindow* window = ui.CurrentMessageWindow();
        if (window == nullptr || !window->CloseButton().isEnabled() ||
            !camera.Shoot(*window, "message-window.png"))
            return false;
        window->Tabs().setCurrentWidget(&window->TexturePages());
        return true;
    });
    robot.Then("the texture pages after Verify Level", [&] {
        MessageWindow* window = ui.CurrentMessageWindow();
        if (window == nullptr)
            return false;
        if (!camera.Shoot(*window, "message-window-texture-pages.png"))
            return false;
        window->CloseButton().click();
        return true;
    });
    robot.Then("the action chooser with a level dropped on it", [&, level] {
        auto* chooser = VisibleModal<ActionChooser>();
        if (chooser == nullptr)
            return false;
        if (!chooser->NextLevelLabel().isVisibleTo(chooser)) {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(level)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton,
                                  Qt::NoModifier);
            QCoreApplication::sendEvent(chooser, &enter);
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(chooser, &drop);
        }
        if (!camera.Shoot(*chooser, "action-chooser-dropped-level.png"))
            return false;
        chooser->Buttons().button(kActionUpdateSwp)->click();
        return true;
    });
    robot.Then("the level chooser with the recent levels", [&, level] {
        auto* dialog = VisibleModal<QFileDialog>();
        if (dialog == nullptr || !camera.Shoot(*dialog, "select-level-recent.png"))
            return false;
        return test::PickFile(*dialog, level);
    });
    robot.Then("the texture directory chooser", [&] {
        auto* dialog = VisibleModal<QFileDialog>();
        if (dialog == nullptr || !camera.Shoot(*dialog, "select-texture-directory.png"))
            return false;
        dialog->reject();
        return true;
    });
    robot.Then("the message window after Update SWP", [&] {
        MessageWindow* window = ui.CurrentMessageWindow();
        if (window == nullptr || !window->CloseButton().isEnabled())
            return false;
        window->CloseButton().click();
        return true;
    });
    robot.Then("the action chooser again", [&] {
        auto* chooser = VisibleModal<ActionChooser>();
        if (chooser == nullptr)
            return false;
        chooser->Buttons().button(kActionExit)->click();
        return true;
    });
}

void PlayDialogs(GuiRobot& robot, Photographer& camera) {
    robot.Then("the import options", [&] {
        auto* dialog = VisibleModal<ImportOptionsDialog>();
        if (dialog == nullptr || !camera.Shoot(*dialog, "import-options.png"))
            return false;
        dialog->reject();
        return true;
    });
    robot.Then("the save question in the message window", [&] {
        QuestionBar* bar = test::WaitingQuestionBar();
        if (bar == nullptr || !camera.Shoot(*bar->window(), "message-window-question.png"))
            return false;
        bar->Button(BoxAnswer::No)->click();
        return true;
    });
    robot.Then("the base instance list", [&] {
        auto* dialog = VisibleModal<BaseInstanceDialog>();
        if (dialog == nullptr)
            return false;
        if (dialog->Filter().text().isEmpty())
            QTest::keyClicks(&dialog->Filter(), QStringLiteral("crate"));
        if (!camera.Shoot(*dialog, "base-instances.png"))
            return false;
        dialog->accept();
        return true;
    });
}

// A model for the preview when none is given: a small house of a box and a roof.
std::string MakePreviewModel(const test::TempDir& dir) {
    return dir.Write("models/house.tpm",
                     "[geometry]\n"
                     "v = 0, 0, 0\nv = 4, 0, 0\nv = 4, 3, 0\nv = 0, 3, 0\n"
                     "v = 0, 0, 2\nv = 4, 0, 2\nv = 4, 3, 2\nv = 0, 3, 2\n"
                     "v = 0, 1.5, 3.5\nv = 4, 1.5, 3.5\n"
                     "t = 0, 0\nn = 0, 0, 1\n"
                     "f = 1, 2, 6, 1, 1, 1, 1, 1, 1, 1\nf = 1, 6, 5, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 2, 3, 7, 1, 1, 1, 1, 1, 1, 1\nf = 2, 7, 6, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 3, 4, 8, 1, 1, 1, 1, 1, 1, 1\nf = 3, 8, 7, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 4, 1, 5, 1, 1, 1, 1, 1, 1, 1\nf = 4, 5, 8, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 5, 6, 10, 1, 1, 1, 1, 1, 1, 1\nf = 5, 10, 9, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 7, 8, 9, 1, 1, 1, 1, 1, 1, 1\nf = 7, 9, 10, 1, 1, 1, 1, 1, 1, 1\n"
                     "f = 6, 7, 10, 1, 1, 1, 1, 1, 1, 1\nf = 8, 5, 9, 1, 1, 1, 1, 1, 1, 1\n"
                     "[objects]\n"
                     "o = \"House\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,14\n");
}

// A save question as an import asks it, after a log with a problem and the change summary.
void AskSaveQuestion(QtUserInterface& ui) {
    ui.OpenMessageWindow();
    ui.AppendToMessageWindow(
        "Welcome to Ardunel.\r\nPlease select level and file or directory to import.\r\n\r\n"
        "Loading level...\r\nLoading object import files...\r\n"
        "  WARNING: Mesh \"Crate01\" has no value group\r\n");
    const std::string summary = "Meshes added (1): Crate01\r\nInstances added (2): Crate01, "
                                "Crate02\r\nTextures added (1): crate.bmp 64 x 64\r\n";
    ui.AppendToMessageWindow("\r\n" + summary +
                             "\r\nThere were NOTEs, WARNINGs, or ERRORs.\r\nPlease review the "
                             "above messages and then select an option from the message "
                             "box.\r\n");
    ui.ShowMessageBoxWithDetail(
        BoxOwner::None, "Confirm Save Level",
        "The level may not behave as expected. Please review the messages window.\n\n"
        "Do you want to continue with level save?",
        BoxButtons::YesNo, summary);
    ui.CloseMessageWindow();
}

// A level of placeholder files, for when no real level is given.
std::string MakePlaceholderLevel(const test::TempDir& dir) {
    for (const char* file : {"be.grf", "be-130.pid", "be-130.swp"})
        dir.Write(std::string("level/") + file, std::string(64, '\0'));
    return dir.Write("level/be.scn", std::string(64, '\0'));
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // As in the program: numbers are read and written with the decimal point.
    std::setlocale(LC_NUMERIC, "C");
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR [LEVEL.scn [MODEL]]\n", argv[0]);
        return 2;
    }
    const QString outDirectory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(outDirectory);

    test::TempDir startDirectory;
    const std::string level =
        argc >= 3 ? std::string(argv[2]) : MakePlaceholderLevel(startDirectory);
    const std::string model = argc == 4 ? std::string(argv[3]) : MakePreviewModel(startDirectory);
    const QString levelPath = QFileInfo(PathFromBytes(level)).absoluteFilePath();
    if (chdir(startDirectory.Path().c_str()) != 0)
        return 1;

    QtUserInterface ui;
    AppContext ctx(ui);
    ui.SetSettings(&ctx.settings);
    StartupOptions options;
    options.supportListDirectories = {test::SourceDir() + "/data"};

    Photographer camera(outDirectory);
    GuiRobot robot(60000);
    robot.OnGiveUp([&ui] {
        if (MessageWindow* window = ui.CurrentMessageWindow(); window && window->isVisible()) {
            window->EnableClose();
            window->CloseButton().click();
        }
    });
    std::atomic<bool> released = false;
    HoldVerification(ctx.progress, released);
    PlayVerifyCycle(robot, camera, ui, levelPath, released);
    robot.Start();
    RunArdunel(ctx, StandardActions(), options);

    PlayDialogs(robot, camera);
    ShowImportOptions(ctx.ui, ctx.settings, BuildModelPreview(model));
    AskSaveQuestion(ui);
    ui.ChooseBaseInstance({"Crate01", "Crate02", "Floor", "Player", "Sky", "Tower", "crate_lid"},
                          "Crate01");
    robot.Stop();

    if (!robot.Failure().empty()) {
        std::fprintf(stderr, "screenshots: %s\n", robot.Failure().c_str());
        return 1;
    }
    return camera.Failed() ? 1 : 0;
}
