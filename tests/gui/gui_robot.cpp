#include "gui_robot.h"

#include "gui/action_chooser.h"
#include "gui/message_window.h"
#include "gui/question_bar.h"
#include "ui/user_interface.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace ardunel::test {

namespace {

constexpr int kTickMs = 10;

qint64 NowMs() {
    return QDateTime::currentMSecsSinceEpoch();
}

// What stands in the way when a step times out: the dialog that is up, with its text.
std::string DescribeActiveModal() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        if (QuestionBar* bar = WaitingQuestionBar())
            return " (up instead: the question bar \"" + bar->Title().text().toStdString() +
                   "\": " + bar->Text().text().toStdString() + ")";
        return " (no dialog is up)";
    }
    std::string what = " (up instead: " + std::string(modal->metaObject()->className()) + " \"" +
                       modal->windowTitle().toStdString() + "\"";
    if (auto* box = dynamic_cast<QMessageBox*>(modal))
        what += ": " + box->text().toStdString();
    return what + ")";
}

} // namespace

GuiRobot::GuiRobot(int stepTimeoutMs) : stepTimeoutMs_(stepTimeoutMs) {
    timer_.setInterval(kTickMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
}

GuiRobot::~GuiRobot() {
    Stop();
}

GuiRobot& GuiRobot::Then(std::string description, Step step) {
    steps_.emplace_back(std::move(description), std::move(step));
    return *this;
}

void GuiRobot::Start() {
    stepStartedMs_ = NowMs();
    timer_.start();
}

void GuiRobot::Stop() {
    timer_.stop();
}

void GuiRobot::Fail(const std::string& what) {
    if (failure_.empty())
        failure_ = what;
}

void GuiRobot::Tick() {
    // A step may block: a click that opens a nested modal dialog returns only when that dialog
    // ends. Qt does not fire a timer again while its own handler runs, so the step runs from a
    // one-shot timer of its own, and this timer keeps ticking inside the nested event loop.
    if (stepQueued_)
        return;
    stepQueued_ = true;
    QTimer::singleShot(0, &timer_, [this] {
        stepQueued_ = false;
        RunStep();
    });
}

void GuiRobot::RunStep() {
    if (!failure_.empty()) {
        DismissEverything();
        return;
    }
    if (steps_.empty()) {
        // Every step is done: a dialog that comes up now is one the test did not expect, and
        // nobody would answer it.
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible())
            Fail("unexpected window: " + modal->windowTitle().toStdString());
        else if (QuestionBar* bar = WaitingQuestionBar())
            Fail("unexpected question: " + bar->Title().text().toStdString());
        return;
    }
    // The step leaves the queue while it runs, so that the next one can play inside a dialog
    // this one opens.
    auto [description, step] = std::move(steps_.front());
    steps_.pop_front();
    const qint64 startedMs = stepStartedMs_;
    stepStartedMs_ = NowMs();
    if (step())
        return;
    steps_.emplace_front(std::move(description), std::move(step));
    stepStartedMs_ = startedMs;
    if (failure_.empty() && NowMs() - stepStartedMs_ > stepTimeoutMs_)
        Fail("timed out waiting for: " + steps_.front().first + DescribeActiveModal());
}

void GuiRobot::DismissEverything() {
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* chooser = dynamic_cast<ActionChooser*>(modal))
            chooser->done(kActionExit);
        else if (auto* dialog = dynamic_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        return;
    }
    if (QuestionBar* bar = WaitingQuestionBar()) {
        bar->Refuse();
        return;
    }
    if (dismiss_)
        dismiss_();
}

QuestionBar* WaitingQuestionBar() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* messages = dynamic_cast<MessageWindow*>(window);
        if (messages != nullptr && messages->isVisible() && messages->Question().Waiting())
            return &messages->Question();
    }
    return nullptr;
}

std::optional<ShownQuestion> CurrentQuestion() {
    ShownQuestion shown;
    if (auto* box = ActiveModal<QMessageBox>(); box != nullptr && box->isVisible()) {
        shown.title = box->windowTitle();
        shown.text = box->text();
        for (QAbstractButton* button : box->buttons())
            shown.buttons << Plain(button->text());
        if (box->defaultButton() != nullptr)
            shown.defaultButton = Plain(box->defaultButton()->text());
        QPointer<QMessageBox> target(box);
        shown.press = [target](const QString& text) {
            for (QAbstractButton* button : target ? target->buttons() : QList<QAbstractButton*>()) {
                if (Plain(button->text()) == text)
                    button->click();
            }
        };
        return shown;
    }
    QuestionBar* bar = WaitingQuestionBar();
    if (bar == nullptr || QApplication::activeModalWidget() != nullptr)
        return std::nullopt;
    shown.title = bar->Title().text();
    shown.text = bar->Text().text();
    if (bar->Detail().isVisibleTo(bar))
        shown.detail = bar->Detail().toPlainText();
    for (QAbstractButton* button : bar->Buttons().buttons()) {
        shown.buttons << Plain(button->text());
        if (auto* push = dynamic_cast<QPushButton*>(button); push != nullptr && push->isDefault())
            shown.defaultButton = Plain(push->text());
    }
    QPointer<QuestionBar> target(bar);
    shown.press = [target](const QString& text) {
        if (!target)
            return;
        for (QAbstractButton* button : target->Buttons().buttons()) {
            if (Plain(button->text()) == text)
                button->click();
        }
    };
    return shown;
}

bool PickFile(QFileDialog& dialog, const QString& path) {
    // Typed into the name field, as selectFile() leaves that field alone while it has focus.
    if (auto* nameField = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        nameField->setText(path);
    else
        dialog.selectFile(path);
    static_cast<QDialog&>(dialog).accept();
    return !dialog.isVisible();
}

QString Plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

} // namespace ardunel::test
