/*
 * Drives the action chooser as a user would and checks what it shows, what QtUserInterface returns
 * and what is remembered. ChooseAction and ChooseFile do not return while their window is up, so a
 * test first queues steps on a GuiRobot with Then, calls Start, makes the blocking call, calls
 * Stop and then looks at Done. A step returns false while its window is not ready and true once it
 * has acted. Each step has to end the window it handles, or the call under test would not return.
 * The chooser's place is kept in Settings under "StartupWindow".
 */
#include "base/settings.h"
#include "gui/action_chooser.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "gui_robot.h"
#include "support/temp_dir.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <vector>

namespace ardunel {
namespace {

using test::ActiveModal;
using test::GuiRobot;

struct ExpectedButton {
    // Both the button's id in the chooser's button group and the value ChooseAction returns for
    // it.
    int id;
    // Holds the raw button text, in which & marks the shortcut letter.
    const char* text;
    const char* explanation; // empty for Exit, which has none
};

// The number of rows is compared with the number of buttons, so a new action needs a row here.
constexpr ExpectedButton kExpected[] = {
    {kActionImportModel, "Import &Model", "Import a single model file (.3ds;.grf)"},
    {kActionImportDirectory, "Import &Directory",
     "Import all model files in a directory (*.3ds;*.grf)"},
    {kActionUpdateSwp, "Update &SWP",
     "Given scene files (SCN/GRF), add new textures to existing PID/SWP."},
    {kActionVerifyLevel, "&Verify Level",
     "Perform basic level verification, warning of things known to cause problems in Kestrune."},
    {kActionExtractModel, "Extract Model",
     "[Experimental] Extract model and sub-objects as a .GRF file which Ardunel can load"},
    {kActionRestoreBackup, "&Restore Backup",
     "Put a level's files back as they were before one of its saves, from its backup."},
    {kActionExit, "E&xit", ""},
};

// The text of the label in the same grid row as `button`, or empty.
QString ExplanationBeside(ActionChooser& chooser, QPushButton* button) {
    auto* grid = dynamic_cast<QGridLayout*>(chooser.layout());
    if (grid == nullptr)
        return {};
    int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
    // The explanation stands one column to the right of its button. No item there, or one that is
    // not a label, gives an empty text, which is what the Exit row expects.
    QLayoutItem* beside = grid->itemAtPosition(row, column + 1);
    auto* label = beside != nullptr ? dynamic_cast<QLabel*>(beside->widget()) : nullptr;
    return label != nullptr ? label->text() : QString();
}

} // namespace

// QTest runs the private slots; one whose name ends in _data supplies the rows for the slot of the
// same name, which then runs once per row. The class lives in a .cpp file, so its .moc has to be
// included at the end.
class ActionChooserTest : public QObject {
    Q_OBJECT

private slots:
    void showsEveryActionWithItsTextAndExplanation() {
        ActionChooser chooser;
        QCOMPARE(chooser.windowTitle(), QStringLiteral("Ardunel - Select Action"));
        // With the count equal and each id found below, the chooser can have no button that the
        // table lacks. The cast gives both sides of the comparison the same type.
        QCOMPARE(chooser.Buttons().buttons().size(), qsizetype(std::size(kExpected)));
        for (const ExpectedButton& expected : kExpected) {
            auto* button = dynamic_cast<QPushButton*>(chooser.Buttons().button(expected.id));
            QVERIFY2(button != nullptr, expected.text);
            QCOMPARE(button->text(), QString::fromLatin1(expected.text));
            QCOMPARE(ExplanationBeside(chooser, button), QString::fromLatin1(expected.explanation));
        }
    }

    void eachButtonEndsTheChooserWithItsId_data() {
        QTest::addColumn<int>("id");
        for (const ExpectedButton& expected : kExpected)
            QTest::newRow(expected.text) << expected.id;
    }

    void eachButtonEndsTheChooserWithItsId() {
        QFETCH(int, id);
        // Declared before ui, which gets a pointer to it, so that it is destroyed after ui.
        Settings settings;
        QtUserInterface ui;
        ui.SetSettings(&settings);
        GuiRobot robot;
        robot.Then("the action chooser", [&] {
            auto* chooser = ActiveModal<ActionChooser>();
            if (chooser == nullptr)
                return false;
            // The click ends the chooser's modal loop, which lets the blocked ChooseAction return.
            chooser->Buttons().button(id)->click();
            return true;
        });
        robot.Start();
        const int chosen = ui.ChooseAction();
        // Stopped before the checks, since a failing QVERIFY2 leaves the function at once.
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(chosen, id);
        // The test writes no position itself, so this one was stored as the chooser ended.
        QVERIFY(settings.ReadWindowPosition("StartupWindow").has_value());
    }

    // Closing from the title bar and Escape both mean Exit, and both remember where the chooser
    // was.
    void everyWayOutMeansExit_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("title bar") << QStringLiteral("close");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }

    void everyWayOutMeansExit() {
        QFETCH(QString, how);
        Settings settings;
        QtUserInterface ui;
        ui.SetSettings(&settings);
        GuiRobot robot;
        robot.Then("the action chooser", [&] {
            auto* chooser = ActiveModal<ActionChooser>();
            // Waits until the chooser is the active window and not merely open, so that the key
            // press finds it ready for input.
            if (chooser == nullptr || QApplication::activeWindow() != chooser)
                return false;
            if (how == QLatin1String("close"))
                chooser->close();
            else
                QTest::keyClick(chooser, Qt::Key_Escape);
            return true;
        });
        robot.Start();
        const int chosen = ui.ChooseAction();
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // The cast matches the int on the left, as QCOMPARE wants one type for both sides.
        QCOMPARE(chosen, int(kActionExit));
        QVERIFY(settings.ReadWindowPosition("StartupWindow").has_value());
    }

    // The chooser opens where it was left; a place on no screen is not used.
    void opensWhereItWasLeft_data() {
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        QTest::addColumn<bool>("used");
        // The point (120, 90) has to be on the test screen; -30000 is far outside any usual layout
        // of screens.
        QTest::newRow("on the screen") << 120 << 90 << true;
        QTest::newRow("off every screen") << -30000 << -30000 << false;
    }

    void opensWhereItWasLeft() {
        QFETCH(int, left);
        QFETCH(int, top);
        QFETCH(bool, used);
        Settings settings;
        settings.WriteWindowPosition("StartupWindow", {left, top});
        QtUserInterface ui;
        ui.SetSettings(&settings);
        QPoint shownAt;
        GuiRobot robot;
        robot.Then("the action chooser", [&] {
            auto* chooser = ActiveModal<ActionChooser>();
            if (chooser == nullptr || !chooser->isVisible())
                return false;
            // geometry() leaves out the window frame. The stored position is compared with this
            // same corner below, so it has to be the corner without the frame too.
            shownAt = chooser->geometry().topLeft();
            chooser->Buttons().button(kActionExit)->click();
            return true;
        });
        robot.Start();
        ui.ChooseAction();
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // For the row that is off every screen this asks only that the chooser stood somewhere
        // else, not where.
        QCOMPARE(shownAt == QPoint(left, top), used);
        auto saved = settings.ReadWindowPosition("StartupWindow");
        QVERIFY(saved.has_value());
        // Holds for both rows: a stored place that could not be used is replaced by the place
        // where the chooser was really shown.
        QCOMPARE(QPoint(saved->left, saved->top), shownAt);
    }

    // Each time the chooser comes back it stands where the user left it.
    void staysPutOverTenCycles() {
        Settings settings;
        settings.WriteWindowPosition("StartupWindow", {200, 150});
        QtUserInterface ui;
        ui.SetSettings(&settings);
        std::vector<QPoint> shownAt;
        GuiRobot robot;
        // One step is queued for each of the ten ChooseAction calls below, and each step ends one
        // chooser.
        for (int cycle = 0; cycle < 10; ++cycle) {
            robot.Then("the action chooser", [&] {
                auto* chooser = ActiveModal<ActionChooser>();
                if (chooser == nullptr || !chooser->isVisible())
                    return false;
                shownAt.push_back(chooser->geometry().topLeft());
                chooser->Buttons().button(kActionExit)->click();
                return true;
            });
        }
        robot.Start();
        for (int cycle = 0; cycle < 10; ++cycle)
            ui.ChooseAction();
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(shownAt, std::vector<QPoint>(10, QPoint(200, 150)));
        auto saved = settings.ReadWindowPosition("StartupWindow");
        QVERIFY(saved.has_value());
        QCOMPARE(QPoint(saved->left, saved->top), QPoint(200, 150));
    }

    // A scene file dropped on the chooser is the level the next level chooser opens with; other
    // files are refused.
    void droppedSceneIsTheNextLevel_data() {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<bool>("taken");
        QTest::newRow("scene file") << QStringLiteral("levels/be.scn") << true;
        QTest::newRow("upper-case ending") << QStringLiteral("levels/BE.SCN") << true;
        QTest::newRow("other file") << QStringLiteral("levels/be.grf") << false;
    }

    void droppedSceneIsTheNextLevel() {
        QFETCH(QString, dropped);
        QFETCH(bool, taken);
        test::TempDir dir;
        const QString path = PathFromBytes(dir.Write(dropped.toStdString(), "x"));
        // Creates the directory that ChooseFile is asked to open in, so that a refused drop has an
        // existing place to fall back on.
        dir.Write("elsewhere/keep", "x");
        QtUserInterface ui;
        bool dropAccepted = false;
        bool labelShown = false;
        QString chooserDirectory;
        QString chooserFile;
        GuiRobot robot;
        robot.Then("the action chooser", [&] {
            auto* chooser = ActiveModal<ActionChooser>();
            if (chooser == nullptr || !chooser->isVisible())
                return false;
            // The drag events only point to the data and do not own it, so it has to live until
            // both were sent and is deleted by hand after that.
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(path)});
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton,
                                  Qt::NoModifier);
            // sendEvent delivers the event before it returns, so the answer can be read on the
            // next line.
            QCoreApplication::sendEvent(chooser, &enter);
            dropAccepted = enter.isAccepted();
            // Sent even when the enter event was refused, so the drop itself has to ignore a wrong
            // file as well.
            QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(chooser, &drop);
            delete data;
            // Asks whether the label would show within the chooser, which does not depend on the
            // state of the chooser's own window.
            labelShown = chooser->NextLevelLabel().isVisibleTo(chooser);
            chooser->Buttons().button(kActionVerifyLevel)->click();
            return true;
        });
        robot.Then("the level chooser", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            chooserDirectory = dialog->directory().absolutePath();
            // Qt's own file dialog gives its name field this object name. If the field is not
            // found, the name stays empty and the rows with a taken scene fail.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                chooserFile = name->text();
            dialog->reject();
            return true;
        });
        robot.Start();
        QCOMPARE(ui.ChooseAction(), int(kActionVerifyLevel));
        // The request names "elsewhere/" and no file. A taken scene overrides both with its own
        // directory and name; after a refused one the request stands as it is.
        ui.ChooseFile({dir.Path() + "elsewhere/",
                       "",
                       "Select Level",
                       {"Kestrune Scene files (.scn)", "*.scn"}});
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(dropAccepted, taken);
        QCOMPARE(labelShown, taken);
        const QFileInfo info(path);
        QCOMPARE(chooserDirectory,
                 taken ? info.absolutePath() : PathFromBytes(dir.Path()) + "elsewhere");
        QCOMPARE(chooserFile, taken ? info.fileName() : QString());
    }
};

} // namespace ardunel

// The result is 0 when all tests passed and something else when not.
int RunActionChooserTests(int argc, char** argv) {
    ardunel::ActionChooserTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "action_chooser_test.moc"
