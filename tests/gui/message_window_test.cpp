#include "base/settings.h"
#include "gui/action_chooser.h"
#include "gui/message_window.h"
#include "gui/qt_text.h"
#include "gui/qt_user_interface.h"
#include "gui_robot.h"
#include "support/temp_dir.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <optional>

namespace ardunel {
namespace {

constexpr int kLines = 200;

// A line long enough to need the horizontal scroll bar.
QString LogLine(int number) {
    return QStringLiteral("line %1 ").arg(number, 3) + QString(200, QLatin1Char('.')) +
           QLatin1Char('\n');
}

int StartOfLine(QPlainTextEdit& text, int line) {
    return text.document()->findBlockByNumber(line).position();
}

int EndOfText(QPlainTextEdit& text) {
    return text.document()->characterCount() - 1;
}

} // namespace

class MessageWindowTest : public QObject {
    Q_OBJECT

private slots:
    // What the user looks at decides whether new lines pull the view along: a caret or selection
    // that ends at the end of the text, with the last line in view, follows; anything else stays
    // where the user put it, selection included. -1 stands for the end of the text, or for the
    // view scrolled to the bottom.
    void appendKeepsOrFollowsTheUsersView_data() {
        QTest::addColumn<int>("anchorLine");
        QTest::addColumn<int>("caretLine");
        QTest::addColumn<int>("firstVisibleLine");
        QTest::addColumn<bool>("follows");
        QTest::newRow("caret at the end") << -1 << -1 << -1 << true;
        QTest::newRow("selection up to the end") << 190 << -1 << -1 << true;
        QTest::newRow("scrolled up, caret at the end") << -1 << -1 << 20 << false;
        QTest::newRow("caret in the middle, view at the bottom") << 100 << 100 << -1 << false;
        QTest::newRow("selection in the middle, scrolled to it") << 50 << 53 << 45 << false;
        QTest::newRow("selection made backwards") << 60 << 57 << 52 << false;
    }

    void appendKeepsOrFollowsTheUsersView() {
        QFETCH(int, anchorLine);
        QFETCH(int, caretLine);
        QFETCH(int, firstVisibleLine);
        QFETCH(bool, follows);

        MessageWindow window({});
        window.resize(640, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPlainTextEdit& text = window.TextArea();
        // Unwrapped, so that the long lines scroll sideways too and that view is kept as well.
        text.setLineWrapMode(QPlainTextEdit::NoWrap);
        for (int line = 0; line < kLines; ++line)
            window.Append(LogLine(line));
        QScrollBar& vertical = *text.verticalScrollBar();
        QScrollBar& horizontal = *text.horizontalScrollBar();
        QCOMPARE(vertical.value(), vertical.maximum());

        // The user's doing: a caret or selection, then the scroll bars.
        const int oldEnd = EndOfText(text);
        QTextCursor cursor(text.document());
        cursor.setPosition(anchorLine < 0 ? oldEnd : StartOfLine(text, anchorLine));
        cursor.setPosition(caretLine < 0 ? oldEnd : StartOfLine(text, caretLine),
                           QTextCursor::KeepAnchor);
        text.setTextCursor(cursor);
        vertical.setValue(firstVisibleLine < 0 ? vertical.maximum() : firstVisibleLine);
        if (!follows)
            horizontal.setValue(40);
        const int viewBefore = vertical.value();
        const QString selectedBefore = text.textCursor().selectedText();

        for (int line = kLines; line < kLines + 5; ++line)
            window.Append(LogLine(line));

        QTextCursor after = text.textCursor();
        if (follows) {
            QCOMPARE(after.position(), EndOfText(text));
            QVERIFY(!after.hasSelection());
            QCOMPARE(vertical.value(), vertical.maximum());
            QCOMPARE(horizontal.value(), 0);
        } else {
            QCOMPARE(vertical.value(), viewBefore);
            QCOMPARE(horizontal.value(), 40);
            QCOMPARE(after.selectedText(), selectedBefore);
            if (caretLine < 0) {
                // The caret stays at the end, so scrolling down again resumes following.
                QCOMPARE(after.position(), EndOfText(text));
            } else {
                QCOMPARE(after.anchor(), cursor.anchor());
                QCOMPARE(after.position(), cursor.position());
            }
        }
    }

    // The window copy of a line ends in CR LF; the window shows one line break for it. Bytes
    // that are not UTF-8 are shown as Latin-1 rather than dropped.
    void showsLogTextAsItWasWritten_data() {
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<QString>("shown");
        QTest::newRow("CR LF") << QByteArray("a\r\nb\r\n") << QStringLiteral("a\nb\n");
        QTest::newRow("percent signs")
            << QByteArray("100% of \"C:\\%s\"\r\n") << QStringLiteral("100% of \"C:\\%s\"\n");
        QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9\r\n") << QStringLiteral("caf\u00e9\n");
        QTest::newRow("Latin-1") << QByteArray("caf\xe9\r\n") << QStringLiteral("caf\u00e9\n");
        QTest::newRow("no line break") << QByteArray("Load") << QStringLiteral("Load");
    }

    void showsLogTextAsItWasWritten() {
        QFETCH(QByteArray, appended);
        QFETCH(QString, shown);
        QtUserInterface ui;
        ui.OpenMessageWindow();
        ui.AppendToMessageWindow(std::string_view(appended.constData(), appended.size()));
        QCOMPARE(ui.CurrentMessageWindow()->TextArea().toPlainText(), shown);
        ui.CloseMessageWindow();
    }

    // Lines reach the window in batches; whatever asks the user something shows the window
    // complete first, so that the question never refers to lines not yet on the screen.
    void aBurstOfLinesIsWholeWhenAQuestionComes() {
        constexpr int kBurst = 5000;
        QtUserInterface ui;
        ui.OpenMessageWindow();
        QPlainTextEdit& text = ui.CurrentMessageWindow()->TextArea();
        for (int line = 0; line < kBurst; ++line)
            ui.AppendToMessageWindow(QStringLiteral("line %1\r\n").arg(line).toStdString());
        int linesShown = 0;
        test::GuiRobot robot;
        robot.Then("the question", [&] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            linesShown = text.document()->blockCount();
            question->press("Yes");
            return true;
        });
        robot.Start();
        ui.ShowMessageBox(BoxOwner::MessageWindow, "Question", "Go on?", BoxButtons::YesNo);
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        // The last line break leaves an empty block after it.
        QCOMPARE(linesShown, kBurst + 1);
        ui.CloseMessageWindow();
    }

    // A question about the log is asked in a bar inside the message window, below the log: the
    // same title, text and buttons as the box, the detail above the buttons, no dialog over the
    // log, which the user can scroll and read meanwhile. The window does not close while the
    // bar waits, and Escape answers with the refusal, never Yes.
    void questionBarKeepsTheLogInView_data() {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<QString>("press"); // a button's text, or "enter", "escape"
        QTest::addColumn<QString>("defaultButton");
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(BoxButtons::YesNo) << "Yes"
                             << "Yes" << int(BoxAnswer::Yes);
        QTest::newRow("No") << int(BoxButtons::YesNo) << "No"
                            << "Yes" << int(BoxAnswer::No);
        QTest::newRow("Enter") << int(BoxButtons::YesNo) << "enter"
                               << "Yes" << int(BoxAnswer::Yes);
        QTest::newRow("Escape") << int(BoxButtons::YesNo) << "escape"
                                << "Yes" << int(BoxAnswer::No);
        QTest::newRow("default No: Enter") << int(BoxButtons::YesNoDefaultNo) << "enter"
                                           << "No" << int(BoxAnswer::No);
        QTest::newRow("OK/Cancel: Escape") << int(BoxButtons::OkCancel) << "escape"
                                           << "OK" << int(BoxAnswer::Cancel);
    }

    void questionBarKeepsTheLogInView() {
        QFETCH(int, buttons);
        QFETCH(QString, press);
        QFETCH(QString, defaultButton);
        QFETCH(int, answer);
        const std::string text = "Replace <b>them</b>?\nAll of them";
        QtUserInterface ui;
        ui.OpenMessageWindow();
        MessageWindow& window = *ui.CurrentMessageWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (int line = 0; line < kLines; ++line)
            ui.AppendToMessageWindow(LogLine(line).toStdString());
        // Even with Close usable, the bar holds the window open.
        window.EnableClose();
        test::GuiRobot robot;
        robot.Then("the question bar", [&] {
            std::optional<test::ShownQuestion> question = test::CurrentQuestion();
            if (!question)
                return false;
            if (QApplication::activeModalWidget() != nullptr ||
                test::WaitingQuestionBar() == nullptr)
                robot.Fail("a dialog instead of the bar");
            if (question->title != "Question" || question->text != QString::fromStdString(text) ||
                question->detail != "  added: Box\n  replaced: Crate" ||
                question->defaultButton != defaultButton)
                robot.Fail("title, text, detail or default: " + question->text.toStdString() + "|" +
                           question->detail.toStdString() + "|" +
                           question->defaultButton.toStdString());
            // Below the log, above Close.
            QuestionBar& bar = window.Question();
            const QWidget& log = window.TextArea();
            if (bar.mapTo(&window, QPoint(0, 0)).y() <
                    log.mapTo(&window, QPoint(0, log.height())).y() ||
                bar.mapTo(&window, QPoint(0, bar.height())).y() >
                    window.CloseButton().mapTo(&window, QPoint(0, 0)).y())
                robot.Fail("the bar is not between the log and Close");

            QPlainTextEdit& area = window.TextArea();
            QTest::keyClick(&area, Qt::Key_Home, Qt::ControlModifier);
            if (area.verticalScrollBar()->value() != 0 ||
                area.cursorForPosition(QPoint(1, 1)).block().text() != LogLine(0).trimmed())
                robot.Fail("the log did not scroll to its start");
            window.close();
            window.CloseButton().click();
            if (!window.isVisible() || !test::WaitingQuestionBar())
                robot.Fail("the window closed under the question");
            if (press == "enter")
                QTest::keyClick(&window, Qt::Key_Return);
            else if (press == "escape")
                QTest::keyClick(&window, Qt::Key_Escape);
            else
                question->press(press);
            return true;
        });
        robot.Start();
        const BoxAnswer given = ui.ShowMessageBoxWithDetail(
            BoxOwner::None, "Question", text, static_cast<BoxButtons>(buttons),
            "  added: Box\r\n  replaced: Crate\r\n");
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(int(given), answer);
        QVERIFY(window.isVisible());
        QVERIFY(!window.Question().isVisible());
        ui.CloseMessageWindow();
    }

    // Notices with only OK, and questions while no message window is up, stay message boxes.
    void noticesAndQuestionsWithoutTheWindowAreBoxes() {
        QtUserInterface ui;
        std::vector<std::pair<BoxButtons, bool>> asked = {{BoxButtons::YesNo, false},
                                                          {BoxButtons::Ok, true}};
        int boxes = 0;
        test::GuiRobot robot;
        for (int i = 0; i < 2; ++i) {
            robot.Then("a message box", [&] {
                auto* box = test::ActiveModal<QMessageBox>();
                if (box == nullptr || !box->isVisible())
                    return false;
                ++boxes;
                box->buttons().front()->click();
                return true;
            });
        }
        robot.Start();
        for (const auto& [buttons, windowOpen] : asked) {
            if (windowOpen)
                ui.OpenMessageWindow();
            ui.ShowMessageBox(BoxOwner::None, "Ardunel", "text", buttons);
        }
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(boxes, 2);
        ui.CloseMessageWindow();
    }

    // The title names the action and, once it is chosen, the level.
    void titleNamesTheActionAndTheLevel() {
        test::TempDir dir;
        const std::string scene = dir.Write("levels/be.scn", "x");
        QtUserInterface ui;
        test::GuiRobot robot;
        robot.Then("the action chooser", [] {
            auto* chooser = test::ActiveModal<ActionChooser>();
            if (chooser == nullptr || !chooser->isVisible())
                return false;
            chooser->Buttons().button(kActionImportModel)->click();
            return true;
        });
        QString titleBeforeTheLevel;
        robot.Then("the level chooser", [&] {
            auto* dialog = test::ActiveModal<QFileDialog>();
            if (dialog == nullptr || !dialog->isVisible())
                return false;
            titleBeforeTheLevel = ui.CurrentMessageWindow()->windowTitle();
            return test::PickFile(*dialog, PathFromBytes(scene));
        });
        robot.Start();
        ui.ChooseAction();
        ui.OpenMessageWindow();
        ui.ChooseFile({"", "", "Select Level", {"Kestrune Scene files (.scn)", "*.scn"}});
        robot.Stop();
        QVERIFY2(robot.Done(), robot.Failure().c_str());
        QCOMPARE(titleBeforeTheLevel, QStringLiteral("Ardunel v0.04 - Import Model"));
        QCOMPARE(ui.CurrentMessageWindow()->windowTitle(),
                 QStringLiteral("Ardunel v0.04 - Import Model - be.scn"));
        ui.CloseMessageWindow();
    }

    // Problem lines are coloured by the word they start with, listed beside the log and counted;
    // a click on one in the list shows its line. A line that arrives in pieces keeps the colour
    // of its start.
    void problemsStandOut() {
        MessageWindow window({});
        window.resize(640, 360);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(!window.ProblemList().isVisible());
        window.Append(QStringLiteral("Loading level...\nERROR: Could not load \"a.grf\"\n"));
        for (int line = 0; line < 100; ++line)
            window.Append(QStringLiteral("plain %1\n").arg(line));
        window.Append(QStringLiteral("  WARNING: Mesh \"Crate\" has no value group\n  NO"));
        window.Append(QStringLiteral("TE: split\nNOTEs are not a line of their own? no: "));
        window.Append(QStringLiteral("this continues\nWARNINGS\n"));

        struct Expected {
            int block;
            QString text;
            MessageWindow::Severity severity;
        };
        const Expected problems[] = {
            {1, QStringLiteral("ERROR: Could not load \"a.grf\""), MessageWindow::Severity::Error},
            {102, QStringLiteral("WARNING: Mesh \"Crate\" has no value group"),
             MessageWindow::Severity::Warning},
            {104, QStringLiteral("NOTEs are not a line of their own? no:"),
             MessageWindow::Severity::Note},
            {105, QStringLiteral("WARNINGS"), MessageWindow::Severity::Warning},
        };
        QListWidget& list = window.ProblemList();
        QVERIFY(list.isVisible());
        QCOMPARE(list.count(), int(std::size(problems)));
        auto colourOf = [&](int block) {
            return window.TextArea()
                .document()
                ->findBlockByNumber(block)
                .begin()
                .fragment()
                .charFormat()
                .foreground()
                .color();
        };
        const QColor plain = colourOf(0);
        for (int i = 0; i < list.count(); ++i) {
            QCOMPARE(list.item(i)->text(), problems[i].text);
            QCOMPARE(list.item(i)->data(Qt::UserRole).toInt(), problems[i].block);
            QVERIFY(colourOf(problems[i].block) != plain);
        }
        QCOMPARE(colourOf(problems[0].block), colourOf(1));
        QVERIFY(colourOf(problems[0].block) != colourOf(problems[1].block));
        QCOMPARE(colourOf(problems[1].block), colourOf(problems[3].block));
        QCOMPARE(colourOf(2), plain);
        // The piece "  NO" + "TE: split" was not a problem when it began.
        QCOMPARE(colourOf(103), plain);
        QCOMPARE(window.ProblemCounts().text(),
                 QStringLiteral("1 error(s), 2 warning(s), 1 note(s)"));

        QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                          list.visualItemRect(list.item(0)).center());
        QCOMPARE(window.TextArea().textCursor().blockNumber(), 1);
        QVERIFY(window.TextArea().verticalScrollBar()->value() <= 1);
    }

    void looksLikeTheLogWindow() {
        QtUserInterface ui;
        ui.OpenMessageWindow();
        MessageWindow& window = *ui.CurrentMessageWindow();
        QCOMPARE(window.windowTitle(), QStringLiteral("Ardunel v0.04"));
        QPlainTextEdit& text = window.TextArea();
        QVERIFY(text.isReadOnly());
        QCOMPARE(text.lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(text.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(QFontInfo(text.font()).fixedPitch());
        QCOMPARE(window.CloseButton().text(), QStringLiteral("Close"));
        ui.CloseMessageWindow();
    }

    // Close is refused in every form while the action runs and while a question waits for its
    // answer; once the action has ended it takes the focus, and closing saves the place.
    void closesOnlyWhenTheActionHasEndedAndNoQuestionWaits_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Close button") << QStringLiteral("click");
        QTest::newRow("title bar") << QStringLiteral("close");
        QTest::newRow("Enter") << QStringLiteral("enter");
        QTest::newRow("Escape") << QStringLiteral("escape");
    }

    void closesOnlyWhenTheActionHasEndedAndNoQuestionWaits() {
        QFETCH(QString, how);
        Settings settings;
        QtUserInterface ui;
        ui.SetSettings(&settings);
        std::atomic<bool> closeRequested = false;
        std::atomic<bool> questionPending = false;
        ui.AttachFlags(&closeRequested, &questionPending);
        ui.OpenMessageWindow();
        MessageWindow& window = *ui.CurrentMessageWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));

        auto tryToClose = [&](const QString& way) {
            if (way == QLatin1String("click"))
                QTest::mouseClick(&window.CloseButton(), Qt::LeftButton);
            else if (way == QLatin1String("close"))
                window.close();
            else if (way == QLatin1String("enter"))
                QTest::keyClick(&window, Qt::Key_Return);
            else
                QTest::keyClick(&window, Qt::Key_Escape);
        };

        QVERIFY(!window.CloseButton().isEnabled());
        for (const char* way : {"click", "close", "enter", "escape"})
            tryToClose(QString::fromLatin1(way));
        QVERIFY(window.isVisible());
        QVERIFY(!closeRequested);

        ui.EnableMessageWindowClose();
        QVERIFY(window.CloseButton().isEnabled());
        QVERIFY(window.CloseButton().hasFocus());

        questionPending = true;
        tryToClose(how);
        QVERIFY(window.isVisible());
        QVERIFY(!closeRequested);
        QVERIFY(!settings.ReadWindowPosition("MainWindow").has_value());

        questionPending = false;
        tryToClose(how);
        QVERIFY(!window.isVisible());
        QVERIFY(closeRequested);
        QVERIFY(settings.ReadWindowPosition("MainWindow").has_value());
        ui.CloseMessageWindow();
        ui.AttachFlags(nullptr, nullptr);
    }

    void opensWhereItWasLeft() {
        Settings settings;
        settings.WriteWindowPosition("MainWindow", {150, 70});
        QtUserInterface ui;
        ui.SetSettings(&settings);
        ui.OpenMessageWindow();
        QCOMPARE(ui.CurrentMessageWindow()->geometry().topLeft(), QPoint(150, 70));
        ui.CloseMessageWindow();
    }
};

} // namespace ardunel

int RunMessageWindowTests(int argc, char** argv) {
    ardunel::MessageWindowTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "message_window_test.moc"
