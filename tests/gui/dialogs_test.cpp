/*
 * Plays the user in the import options dialog, the base instance list, message boxes and file
 * choosers, and compares the answers and stored settings with what the user did. The calls under
 * test block while their window is up, so steps are queued on a GuiRobot first, the call is made
 * between Start and Stop, and Done then tells whether the steps were carried out. A step returns
 * false while its window is not ready. On a mismatch it calls Fail but goes on to end the window,
 * because a window left open would keep the call from returning. Values that a step sees and the
 * test needs later are kept in locals captured by reference.
 */
#include "actions/context.h"
#include "base/settings.h"
#include "gui/action_chooser.h"
#include "gui/base_instance_dialog.h"
#include "gui/import_options_dialog.h"
#include "gui/message_window.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "gui_robot.h"
#include "import/import_options.h"
#include "support/temp_dir.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrl>

namespace ardunel {
namespace {

using test::ActiveModal;
using test::GuiRobot;
using test::Plain;

// The search goes through nested widgets too, so it does not matter how the dialog groups its
// labels.
QStringList LabelTexts(QWidget& widget) {
    QStringList texts;
    for (QLabel* label : widget.findChildren<QLabel*>())
        texts << Plain(label->text());
    return texts;
}

// Takes the first button box found in the dialog. The result is null when there is no such box or
// when it lacks the button.
QPushButton* DialogButton(QWidget& dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    return box != nullptr ? box->button(which) : nullptr;
}

// Options as an earlier run left them, one of them damaged.
void StoreSampleOptions(Settings& settings) {
    // The tests rely on how each entry is shown: the offset as it is, the scale "abc" as 1, "5" as
    // a ticked box. ReplaceInstances, UseExtImportScale and two of the offsets are left out on
    // purpose of the defaults: they have to show as off and 0.
    SettingsStore& store = settings.Store();
    store.Write("Import3ds", "XOffset", "0.5");
    store.Write("Import3ds", "Scale", "abc");
    store.Write("Import3ds", "ReplaceMeshes", "5");
    store.Write("Import3ds", "AddExtImportScale", "1");
}

// What a box with the given buttons does when the user ends it in a given way.
struct BoxCase {
    // Used as the name of the test row.
    const char* name;
    BoxButtons buttons;
    const char* press; // a button's text, or "enter", "escape", "close"
    BoxAnswer answer;
};

// Enter presses the default button, which is the affirmative one except in YesNoDefaultNo. Escape
// gives the declining answer, or Ok where OK is the only button. Closing from the title bar counts
// as Cancel in an OK/Cancel box.
constexpr BoxCase kBoxCases[] = {
    {"OK: OK", BoxButtons::Ok, "OK", BoxAnswer::Ok},
    {"OK: Enter", BoxButtons::Ok, "enter", BoxAnswer::Ok},
    {"OK: Escape", BoxButtons::Ok, "escape", BoxAnswer::Ok},
    {"OK/Cancel: OK", BoxButtons::OkCancel, "OK", BoxAnswer::Ok},
    {"OK/Cancel: Enter", BoxButtons::OkCancel, "enter", BoxAnswer::Ok},
    {"OK/Cancel: Cancel", BoxButtons::OkCancel, "Cancel", BoxAnswer::Cancel},
    {"OK/Cancel: Escape", BoxButtons::OkCancel, "escape", BoxAnswer::Cancel},
    {"OK/Cancel: title bar", BoxButtons::OkCancel, "close", BoxAnswer::Cancel},
    {"Yes/No: Yes", BoxButtons::YesNo, "Yes", BoxAnswer::Yes},
    {"Yes/No: Enter", BoxButtons::YesNo, "enter", BoxAnswer::Yes},
    {"Yes/No: No", BoxButtons::YesNo, "No", BoxAnswer::No},
    {"Yes/No: Escape", BoxButtons::YesNo, "escape", BoxAnswer::No},
    {"Yes/No, default No: Enter", BoxButtons::YesNoDefaultNo, "enter", BoxAnswer::No},
    {"Yes/No, default No: Yes", BoxButtons::YesNoDefaultNo, "Yes", BoxAnswer::Yes},
};

void EndBox(QMessageBox& box, const QString& press) {
    if (press == QLatin1String("enter"))
        QTest::keyClick(&box, Qt::Key_Return);
    else if (press == QLatin1String("escape"))
        QTest::keyClick(&box, Qt::Key_Escape);
    else if (press == QLatin1String("close"))
        box.close();
    else {
        // Any other word is taken as the text of a button. A word that matches none leaves the box
        // open, so the table has to spell the buttons as they are shown.
        for (QAbstractButton* button : box.buttons()) {
            if (Plain(button->text()) == press)
                button->click();
        }
    }
}

// The names the file dialog lists in `directory`, once its model has read the directory.
std::optional<QStringList> ListedNames(QFileDialog& dialog, const QString& directory) {
    // QFileSystemModel reads directories in the background, so the rows may come in after the
    // dialog is up. Until then the result is empty and the calling step returns false to be tried
    // again.
    auto* model = dialog.findChild<QFileSystemModel*>();
    if (model == nullptr)
        return std::nullopt;
    QModelIndex parent = model->index(directory);
    // Starts the reading of a directory whose entries the model has not asked for yet.
    if (model->canFetchMore(parent))
        model->fetchMore(parent);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->index(row, 0, parent).data().toString();
    // Three is the number of names the fileChooser test expects; fewer are taken to mean that
    // reading is still going on.
    if (names.size() < 3)
        return std::nullopt;
    // Makes the result independent of the dialog's own order. Capitals sort before small letters,
    // which puts "Sub" before "other.scn".
    names.sort();
    return names;
}

} // namespace

// A slot with a partner ending in _data runs once for each row that the partner adds. The others
// run once.
class DialogsTest : public QObject {
    Q_OBJECT

private slots:
    // The dialog shows the stored options; Cancel (or Escape) stores nothing of what was typed.
    void importOptionsShowsTheStoredOptionsAndCancelStoresNothing_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Cancel") << QStringLiteral("cancel");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }

    void importOptionsShowsTheStoredOptionsAndCancelStoresNothing() {
        QFETCH(QString, how);
        QtUserInterface ui;
        AppContext ctx(ui);
        StoreSampleOptions(ctx.settings);
        GuiRobot robot;
        robot.Then("the import options", [&] {
            auto* dialog = ActiveModal<ImportOptionsDialog>();
            if (dialog == nullptr)
                return false;
            // The dialog must have no close box in its title bar, which leaves Cancel and Escape
            // as the ways out without storing.
            if (dialog->windowTitle() != QLatin1String("Import Options") ||
                dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint))
                robot.Fail("title or close box");
            const QStringList labels = LabelTexts(*dialog);
            for (const char* label : {"Amount to offset imported object positions by:", "X:", "Y:",
                                      "Z:", "Scale factor:"}) {
                if (!labels.contains(QString::fromLatin1(label)))
                    robot.Fail(std::string("label missing: ") + label);
            }
            // Each expected state follows from StoreSampleOptions: ReplaceMeshes is on because of
            // "5" and SaveScale because of "1", while the two entries that were not stored are
            // off.
            const std::pair<QCheckBox*, std::pair<const char*, bool>> switches[] = {
                {&dialog->ReplaceInstances(), {"Replace existing instances", false}},
                {&dialog->ReplaceMeshes(), {"Replace existing meshes", true}},
                {&dialog->UseStoredScale(),
                 {"When replacing objects, use the stored scale factor if it exists", false}},
                {&dialog->SaveScale(),
                 {"Save scale factor to new object KScript (ext_ImportScale)", true}},
            };
            for (const auto& [box, expected] : switches) {
                if (box->text() != QLatin1String(expected.first) ||
                    box->isChecked() != expected.second)
                    robot.Fail(std::string("check box: ") + expected.first);
            }
            // In order the X, Y and Z offsets and the scale. Only X has a usable stored number; Y
            // and Z show 0, and the damaged scale shows 1.
            const QStringList fields = {dialog->XOffset().text(), dialog->YOffset().text(),
                                        dialog->ZOffset().text(), dialog->Scale().text()};
            if (fields != QStringList{"0.5", "0", "0", "1"})
                robot.Fail("numbers: " + fields.join(QLatin1Char(' ')).toStdString());
            // The default button is the one that Enter presses, which the next test uses to
            // confirm the dialog.
            if (!DialogButton(*dialog, QDialogButtonBox::Ok)->isDefault())
                robot.Fail("OK is not the default button");

            // Both changes differ from what is stored, so the checks after the call would notice
            // if leaving the dialog saved them.
            dialog->XOffset().setText(QStringLiteral("7"));
            dialog->ReplaceInstances().setChecked(true);
            if (how == QLatin1String("cancel"))
                DialogButton(*dialog, QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            return true;
        });
        robot.Start();
        const bool confirmed = ShowImportOptions(ctx.ui, ctx.settings).has_value();
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QVERIFY(!confirmed);
        SettingsStore& store = ctx.settings.Store();
        // X is still 0.5 and not the 7 that was typed. The damaged scale is left as "abc" too:
        // showing it as 1 does not rewrite the store.
        QCOMPARE(store.Read("Import3ds", "XOffset"), std::optional<std::string>("0.5"));
        QCOMPARE(store.Read("Import3ds", "Scale"), std::optional<std::string>("abc"));
        // The entry must still be missing, not merely stored as off.
        QVERIFY(!store.Read("Import3ds", "ReplaceInstances"));
    }

    // OK with a box that holds no number shows the message over the dialog, which stays open as
    // the user left it; the next OK takes the numbers at the start of the texts, the scale's size
    // and every check box, and stores them.
    void importOptionsOkChecksTheNumbersAndStoresThem() {
        QtUserInterface ui;
        AppContext ctx(ui);
        StoreSampleOptions(ctx.settings);
        // Set by the first step and compared by the later ones. A QPointer turns null when its
        // dialog is destroyed, so a new dialog at the same address cannot pass for the old one.
        QPointer<ImportOptionsDialog> shown;
        GuiRobot robot;
        robot.Then("the import options", [&] {
            shown = ActiveModal<ImportOptionsDialog>();
            if (!shown)
                return false;
            // Only X is no number. Y and the two check boxes are changed as well, to see later
            // that the refused OK did not reset them.
            shown->XOffset().setText(QStringLiteral("abc"));
            shown->YOffset().setText(QStringLiteral("2"));
            shown->ReplaceInstances().setChecked(true);
            shown->SaveScale().setChecked(false);
            DialogButton(*shown, QDialogButtonBox::Ok)->click();
            return true;
        });
        robot.Then("the numeric-values message over the dialog", [&] {
            auto* box = ActiveModal<QMessageBox>();
            if (box == nullptr)
                return false;
            // The box has to belong to the dialog itself and not to the window behind it.
            if (box->parentWidget() != shown.data() || box->windowTitle() != "Ardunel" ||
                box->text() != "Please enter numeric values")
                robot.Fail("message box owner, title or text");
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        robot.Then("the import options again", [&] {
            auto* dialog = ActiveModal<ImportOptionsDialog>();
            if (dialog == nullptr)
                return false;
            // It must be the same dialog object and not a new one filled with the same options.
            if (dialog != shown.data() || dialog->YOffset().text() != "2" ||
                !dialog->ReplaceInstances().isChecked())
                robot.Fail("the dialog did not stay as the user left it");
            // Text after the number is ignored, so "12abc" counts as 12. For the scale only the
            // size counts, so "-2" becomes 2.
            dialog->XOffset().setText(QStringLiteral("12abc"));
            dialog->Scale().setText(QStringLiteral("-2"));
            QTest::keyClick(dialog, Qt::Key_Return);
            return true;
        });
        robot.Start();
        const std::optional<ImportOptions> confirmed = ShowImportOptions(ctx.ui, ctx.settings);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QVERIFY(confirmed.has_value());
        // All eight entries are written, including those missing before: UseExtImportScale becomes
        // "0". ReplaceMeshes goes from "5" to "1", as a ticked box is stored in one form, and
        // AddExtImportScale goes from "1" to "0" because the user cleared it.
        const std::pair<const char*, const char*> stored[] = {
            {"XOffset", "12"},          {"YOffset", "2"},
            {"ZOffset", "0"},           {"Scale", "2"},
            {"ReplaceInstances", "1"},  {"ReplaceMeshes", "1"},
            {"UseExtImportScale", "0"}, {"AddExtImportScale", "0"},
        };
        for (const auto& [key, value] : stored)
            QCOMPARE(ctx.settings.Store().Read("Import3ds", key),
                     std::optional<std::string>(value));
        // Exact comparison is fine here, since 12 and 2 have exact float values.
        QCOMPARE(confirmed->offset[0], 12.0f);
        QCOMPARE(confirmed->scaleFactor, 2.0f);
        QVERIFY(confirmed->replaceInstances);
        QVERIFY(!confirmed->saveScale);
    }

    // The model to extract is chosen from the base instances: the previous one starts selected,
    // the field keeps the names that contain its text in any letter case, and OK, Enter or a
    // double-click choose; Cancel and Escape choose nothing.
    void baseInstanceChoice_data() {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("chosen"); // empty: nothing chosen
        // The same names, in the same order, as the test passes to ChooseBaseInstance; the list is
        // expected to keep that order.
        const QStringList all = {"Crate01", "Tower", "tower_base", "Wall"};
        QTest::newRow("OK keeps the previous") << "" << all << "ok"
                                               << "Tower";
        QTest::newRow("filter, previous still shown")
            << "TOW" << QStringList{"Tower", "tower_base"} << "enter"
            << "Tower";
        // When the filter hides the selected name, OK must choose a name that is still shown, here
        // the one match.
        QTest::newRow("filter hides the previous") << "wal" << QStringList{"Wall"} << "ok"
                                                   << "Wall";
        QTest::newRow("double-click") << "crate" << QStringList{"Crate01"} << "double-click"
                                      << "Crate01";
        // Tower is selected at the start, so one press of Down moves to the name after it.
        QTest::newRow("Down from the field") << "" << all << "down"
                                             << "tower_base";
        // With no name shown OK cannot be used, so the result is the same as after Cancel.
        QTest::newRow("no match") << "xyz" << QStringList{} << "ok"
                                  << "";
        QTest::newRow("Cancel") << "" << all << "cancel"
                                << "";
        QTest::newRow("Escape") << "wall" << QStringList{"Wall"} << "escape"
                                << "";
    }

    void baseInstanceChoice() {
        QFETCH(QString, filter);
        QFETCH(QStringList, shown);
        QFETCH(QString, how);
        QFETCH(QString, chosen);
        QtUserInterface ui;
        GuiRobot robot;
        robot.Then("the base instance list", [&] {
            auto* dialog = ActiveModal<BaseInstanceDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            QListWidget& list = dialog->List();
            if (dialog->windowTitle() != "Ardunel" || list.currentItem() == nullptr ||
                list.currentItem()->text() != "Tower" || !list.currentItem()->isSelected())
                robot.Fail("title or previous name not selected");
            // Sent key by key, so the list is filtered as it would be while a user types. An empty
            // filter sends nothing.
            QTest::keyClicks(&dialog->Filter(), filter);
            QStringList listed;
            for (int row = 0; row < list.count(); ++row) {
                // Filtering hides rows and does not remove them, so count() still covers all the
                // names.
                if (!list.item(row)->isHidden())
                    listed << list.item(row)->text();
            }
            if (listed != shown)
                robot.Fail("listed: " + listed.join(' ').toStdString());
            // The two flags must differ: OK is enabled exactly when at least one name is shown.
            // Equal flags therefore mean an error.
            if (dialog->OkButton().isEnabled() == shown.isEmpty())
                robot.Fail("OK usable without a name shown, or not with one");
            if (how == "ok")
                dialog->OkButton().click();
            else if (how == "enter")
                QTest::keyClick(&dialog->Filter(), Qt::Key_Return);
            else if (how == "down") {
                // The key goes to the filter field, not to the list: the field has to pass Down
                // on, so that the user can move the selection without leaving it.
                QTest::keyClick(&dialog->Filter(), Qt::Key_Down);
                dialog->OkButton().click();
            } else if (how == "double-click") {
                QListWidgetItem* item = list.currentItem();
                // visualItemRect is given in coordinates of the viewport, which is also the widget
                // that receives the mouse events of an item view.
                const QPoint at = list.visualItemRect(item).center();
                // A double-click starts with a click, which the view needs to know the item.
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
            } else if (how == "cancel")
                DialogButton(*dialog, QDialogButtonBox::Cancel)->click();
            else
                QTest::keyClick(dialog, Qt::Key_Escape);
            if (dialog->isVisible())
                dialog->reject(); // OK could not end it: nothing is chosen
            return true;
        });
        robot.Start();
        const std::optional<std::string> given =
            ui.ChooseBaseInstance({"Crate01", "Tower", "tower_base", "Wall"}, "Tower");
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // An empty name in the table stands for no choice, so a result must be there exactly when
        // the expected name is not empty.
        QCOMPARE(given.has_value(), !chosen.isEmpty());
        if (given)
            QCOMPARE(QString::fromStdString(*given), chosen);
    }

    void messageBoxAnswers_data() {
        // The enums travel through the test table as int and are turned back when ShowMessageBox
        // is called.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        for (const BoxCase& box : kBoxCases)
            QTest::newRow(box.name)
                << int(box.buttons) << QString::fromLatin1(box.press) << int(box.answer);
    }

    void messageBoxAnswers() {
        QFETCH(int, buttons);
        QFETCH(QString, press);
        QFETCH(int, answer);
        // Texts are shown as they are, never read as markup.
        const std::string text = "The KScript for a mesh in <filename>.3ds\n - must be <b>here</b>";
        QtUserInterface ui;
        GuiRobot robot;
        robot.Then("the message box", [&] {
            auto* box = ActiveModal<QMessageBox>();
            // Waits until the box is visible, because EndBox may send it key presses.
            if (box == nullptr || !box->isVisible())
                return false;
            // The text holds <filename> and <b>, which rich text would swallow or turn into bold
            // type. The format is checked as well as the text, since text() would give the same
            // string either way.
            if (box->windowTitle() != "Question" || box->text() != QString::fromStdString(text) ||
                box->textFormat() != Qt::PlainText)
                robot.Fail("title or text");
            EndBox(*box, press);
            return true;
        });
        robot.Start();
        const BoxAnswer given =
            ui.ShowMessageBox(BoxOwner::None, "Question", text, static_cast<BoxButtons>(buttons));
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(int(given), answer);
    }

    // A box belongs to the window the caller names; one for a dialog while no dialog is up
    // belongs to the message window.
    void messageBoxOwner_data() {
        QTest::addColumn<int>("owner");
        QTest::addColumn<bool>("ownedByMessageWindow");
        QTest::newRow("none") << int(BoxOwner::None) << false;
        QTest::newRow("message window") << int(BoxOwner::MessageWindow) << true;
        // No dialog is opened in the test, so this row covers the fallback to the message window.
        QTest::newRow("dialog, none up") << int(BoxOwner::Dialog) << true;
    }

    void messageBoxOwner() {
        QFETCH(int, owner);
        QFETCH(bool, ownedByMessageWindow);
        QtUserInterface ui;
        ui.OpenMessageWindow();
        // Read after OpenMessageWindow, so that it is the window just opened. Null stands for a
        // box without an owner.
        QWidget* expected = ownedByMessageWindow ? ui.CurrentMessageWindow() : nullptr;
        GuiRobot robot;
        robot.Then("the message box", [&] {
            auto* box = ActiveModal<QMessageBox>();
            if (box == nullptr)
                return false;
            if (box->parentWidget() != expected)
                robot.Fail("wrong owner");
            box->button(QMessageBox::Ok)->click();
            return true;
        });
        robot.Start();
        ui.ShowMessageBox(static_cast<BoxOwner>(owner), "Ardunel", "text", BoxButtons::Ok);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        ui.CloseMessageWindow();
    }

    // The file chooser starts in the given directory (found whatever its letter case), with the
    // given file name and title, lists only the filter's files whatever the case of their
    // ending, and gives back the chosen existing file, or nothing on Cancel.
    void fileChooser_data() {
        QTest::addColumn<bool>("choose");
        QTest::newRow("choose") << true;
        QTest::newRow("cancel") << false;
    }

    void fileChooser() {
        QFETCH(bool, choose);
        test::TempDir dir;
        // The four entries test the listing: an upper-case ending that must match *.scn, a plain
        // match, a file the filter must hide, and a directory, which is listed whatever the filter
        // says.
        dir.Write("Levels/BE.SCN", "x");
        dir.Write("Levels/other.scn", "x");
        dir.Write("Levels/notes.txt", "x");
        dir.Write("Levels/Sub/keep", "x");
        const QString levels = PathFromBytes(dir.Path()) + "Levels";

        QtUserInterface ui;
        ui.OpenMessageWindow();
        // Asks for "levels/" although the directory is called "Levels". The dialog must open in
        // the real one and report its real spelling.
        FileChoice choice{dir.Path() + "levels/",
                          "BE.SCN",
                          "Select Level",
                          {"Kestrune Scene files (.scn)", "*.scn"}};
        GuiRobot robot;
        robot.Then("the file chooser", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr)
                return false;
            // Only the first 27 characters of the filter are compared, which is the length of its
            // description; what the dialog appends to it is left open.
            if (dialog->windowTitle() != "Select Level" ||
                dialog->directory().absolutePath() != levels ||
                dialog->selectedNameFilter().left(27) != "Kestrune Scene files (.scn)" ||
                dialog->parentWidget() != ui.CurrentMessageWindow() ||
                dialog->fileMode() != QFileDialog::ExistingFile)
                robot.Fail("title, directory, filter, owner or mode");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (name == nullptr || name->text() != "BE.SCN")
                robot.Fail("initial file name");
            // Leaves the dialog open on purpose: the next step goes on with the same one.
            return true;
        });
        robot.Then("the listing", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            std::optional<QStringList> names = ListedNames(*dialog, levels);
            // The directory has not been read completely yet, so the step is left for another try.
            if (!names)
                return false;
            if (*names != QStringList{"BE.SCN", "Sub", "other.scn"})
                robot.Fail("listed: " + names->join(' ').toStdString());
            if (choose)
                static_cast<QDialog*>(dialog)->accept();
            else
                dialog->reject();
            return true;
        });
        robot.Start();
        const std::string chosen = ui.ChooseFile(choice);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // The chosen path has the directory's real letter case and not the one asked for. Cancel
        // gives an empty string.
        QCOMPARE(QString::fromStdString(chosen), choose ? levels + "/BE.SCN" : QString());
        ui.CloseMessageWindow();
    }

    // With a start directory that does not exist, the chooser must open in the current directory
    // of the process.
    void fileChooserStartsHereWhenTheDirectoryIsGone() {
        QtUserInterface ui;
        QString shownDirectory;
        GuiRobot robot;
        robot.Then("the file chooser", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr)
                return false;
            shownDirectory = dialog->directory().absolutePath();
            dialog->reject();
            return true;
        });
        robot.Start();
        ui.ChooseFile(
            {"/no/such/directory/", "", "Select Level", {"Kestrune Scene files (.scn)", "*.scn"}});
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(shownDirectory, QDir::currentPath());
    }

    // After the level is chosen, choosers that know no directory yet open in the level's; the
    // level's directory joins the level chooser's side bar; Update SWP asks for its texture
    // directory with a directory chooser of the same title and gets the directory back.
    void choosersFollowTheLevel() {
        test::TempDir dir;
        const std::string scene = dir.Write("levels/be.scn", "x");
        // Written for its directory: textures has to exist below the level's directory so that it
        // can be picked later.
        dir.Write("levels/textures/a.bmp", "x");
        const QString levels = PathFromBytes(dir.Path()) + "levels";
        Settings settings;
        QtUserInterface ui;
        ui.SetSettings(&settings);
        GuiRobot robot;
        robot.Then("the action chooser", [] {
            auto* chooser = ActiveModal<ActionChooser>();
            if (chooser == nullptr || !chooser->isVisible())
                return false;
            chooser->Buttons().button(kActionUpdateSwp)->click();
            return true;
        });
        robot.Then("the level chooser", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            // The step is done when PickFile reports success; until then it counts as not ready.
            return dialog != nullptr && dialog->isVisible() &&
                   test::PickFile(*dialog, PathFromBytes(scene));
        });
        robot.Then("the texture directory chooser", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            // The title speaks of a file, but the dialog has to be in directory mode. It must open
            // in the level's directory, although ChooseFile is called with "/".
            if (dialog->windowTitle() != "Select any file from import directory" ||
                dialog->fileMode() != QFileDialog::Directory ||
                dialog->directory().absolutePath() != levels)
                robot.Fail("texture chooser: title, mode or directory " +
                           dialog->directory().absolutePath().toStdString());
            return test::PickFile(*dialog, levels + "/textures");
        });
        // Filled by the last step and compared after the dialog is gone.
        QList<QUrl> sidebar;
        robot.Then("the level chooser again", [&] {
            auto* dialog = ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            sidebar = dialog->sidebarUrls();
            dialog->reject();
            return true;
        });
        robot.Start();
        // The calls come in the order of the queued steps, and each step ends the window of one
        // call. Another order would have a step wait for a window that is not up.
        ui.ChooseAction();
        ui.OpenMessageWindow();
        // Used twice with the same start directory, so a difference in the second dialog's side
        // bar comes from the level chosen in the first.
        const FileChoice levelChoice{"/", "", "Select Level", {"Kestrune Scene files", "*.scn"}};
        ui.ChooseFile(levelChoice);
        const std::string textures = ui.ChooseFile(
            {"/", "", "Select any file from import directory", {"Texture files (.bmp)", "*.bmp"}});
        ui.ChooseFile(levelChoice);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // The directory comes back with a slash at its end, though it was picked without one.
        QCOMPARE(PathFromBytes(textures), levels + "/textures/");
        QVERIFY(!sidebar.isEmpty());
        // The level's directory has to be the first entry. The check above makes sure that there
        // is one before front() is used.
        QCOMPARE(sidebar.front(), QUrl::fromLocalFile(levels));
        ui.CloseMessageWindow();
    }
};

} // namespace ardunel

// Passes the arguments on to QTest, which also reads its own options from them. The result is 0
// when all tests passed.
int RunDialogTests(int argc, char** argv) {
    ardunel::DialogsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "dialogs_test.moc"
