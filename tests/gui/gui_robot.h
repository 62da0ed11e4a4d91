#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>

namespace ardunel {
class QuestionBar;
}

namespace ardunel::test {

// Plays the user while the code under test blocks in a modal dialog or in the action loop: a
// timer runs the next step whenever it finds the window that step waits for. An action's work runs
// on a thread of its own, so its windows come up at no fixed moment; steps wait for them. A step
// returns false while its window is not there yet. When a step waits too long, the robot records
// the failure and gives up: from then on it dismisses every dialog and window it finds, so that the
// program under test ends instead of hanging the test run.
class GuiRobot {
public:
    using Step = std::function<bool()>;
    // Closes whatever window keeps the program from ending; used once the robot has given up.
    using Dismiss = std::function<void()>;

    explicit GuiRobot(int stepTimeoutMs = 20000);
    ~GuiRobot();
    GuiRobot(const GuiRobot&) = delete;
    GuiRobot& operator=(const GuiRobot&) = delete;

    GuiRobot& Then(std::string description, Step step);
    // Extra dismissal for windows the robot cannot find by itself (the modeless message window).
    void OnGiveUp(Dismiss dismiss) { dismiss_ = std::move(dismiss); }

    void Start();
    void Stop();

    bool Done() const { return steps_.empty() && failure_.empty(); }
    // Empty while nothing went wrong; otherwise what the robot waited for or what a step found.
    const std::string& Failure() const { return failure_; }
    // A step reports what it found wrong; the robot then gives up.
    void Fail(const std::string& what);

private:
    void Tick();
    void RunStep();
    void DismissEverything();

    std::deque<std::pair<std::string, Step>> steps_;
    QTimer timer_;
    int stepTimeoutMs_;
    qint64 stepStartedMs_ = 0;
    std::string failure_;
    bool stepQueued_ = false;
    Dismiss dismiss_;
};

// The top modal dialog when it is of type T.
template <typename T> T* ActiveModal() {
    return dynamic_cast<T*>(QApplication::activeModalWidget());
}

// The question bar of a message window while it waits for an answer, or null.
QuestionBar* WaitingQuestionBar();

// A question as the user sees it, whether a message box or the message window's question bar.
struct ShownQuestion {
    QString title;
    QString text;
    QString detail;
    QStringList buttons;   // the buttons' texts without their mnemonic markers
    QString defaultButton; // the text of the button Enter presses
    // Presses the button with this text (as in `buttons`).
    std::function<void(const QString&)> press;
};

// The question the program waits on, or nothing while none is up.
std::optional<ShownQuestion> CurrentQuestion();

// Picks `path` in an open file dialog the way a user would: types it and presses Open. The result
// says whether the dialog took it and closed, so that a step can try again on the next tick.
bool PickFile(QFileDialog& dialog, const QString& path);

// The label text of a widget without its mnemonic marker.
QString Plain(QString text);

} // namespace ardunel::test
