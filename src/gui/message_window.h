#pragma once

#include "gui/question_bar.h"

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTextCharFormat;

namespace ardunel {

class TexturePagesView;

// The modeless "Ardunel v0.04" window of one action cycle: the log of the action in a read-only
// text area and a Close button. Close stays disabled while the action runs, so the user cannot
// tear the window down under it. Meanwhile the step the action is in shows beside a progress bar,
// and Cancel, Escape and a close from the title bar ask the action to stop.
//
// Lines that start with ERROR, WARNING or NOTE (after their indentation) are problems: they are
// coloured by severity, listed beside the log (a click on one shows its line) and counted in
// the status bar, so that a long log need not be read line by line to find them.
//
// The log and its problems make the "Messages" tab; once an action has finished with its level,
// the "Texture pages" tab shows the level's pages as pictures (disabled until then).
class MessageWindow : public QDialog {
public:
    struct Hooks {
        // While this says yes, an action waits for an answer and the window refuses to close.
        std::function<bool()> questionPending;
        // The user closed the window; called while it is still on the screen.
        std::function<void(const QWidget&)> closedByUser;
        // The user asked the running action to stop.
        std::function<void()> cancelRequested;
    };

    explicit MessageWindow(Hooks hooks);

    // Appends text at the end. When the user is looking at the end (the caret or selection ends
    // at the end of the text and the view shows the last line), the view follows the new text;
    // otherwise the view and the selection stay as the user left them.
    void Append(const QString& text);

    // Asks in the question bar below the log and waits for the answer; the window refuses to
    // close meanwhile, and Escape answers with the question's refusal.
    BoxAnswer Ask(const QString& title, const QString& text, BoxButtons buttons,
                  const QString& detail);

    // The action has ended: Close becomes usable and takes the keyboard focus.
    void EnableClose();

    // The action's work has begun or ended: Cancel and the progress show only meanwhile.
    void ActionStarted();
    void ActionEnded();
    // The step the action is in; `total` 0 when the step does not know its size.
    void ShowProgress(const QString& step, qint64 done, qint64 total);

    enum class Severity { None, Note, Warning, Error };
    // The severity a line announces by the word it starts with.
    static Severity SeverityOf(QStringView line);

    // Shows the log line with this block number in the middle of the view, with the caret on it.
    void ShowLine(int blockNumber);

    QPlainTextEdit& TextArea() { return *text_; }
    QPushButton& CloseButton() { return *close_; }
    QListWidget& ProblemList() { return *problems_; }
    QLabel& ProblemCounts() { return *counts_; }
    QPushButton& CancelButton() { return *cancel_; }
    QProgressBar& ProgressBar() { return *progress_; }
    QLabel& StepLabel() { return *step_; }

    // Fills the "Texture pages" tab with the level's pages and makes it usable; the log stays
    // the tab shown.
    void ShowTexturePages(const std::string& pidPath, const std::string& swpPath);
    QTabWidget& Tabs() { return *tabs_; }
    TexturePagesView& TexturePages() { return *pages_; }
    QuestionBar& Question() { return *question_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool MayClose() const;
    void TryClose();
    void RequestCancel();
    // Inserts the text at the end, each line in the colour of its severity.
    void InsertColoured(const QString& text);
    void NoteProblem(Severity severity, int blockNumber, QStringView line);
    void ShowCounts();

    Hooks hooks_;
    QPlainTextEdit* text_;
    QListWidget* problems_;
    QLabel* counts_;
    QuestionBar* question_;
    QPushButton* close_;
    QTabWidget* tabs_;
    TexturePagesView* pages_;
    QLabel* step_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    bool actionRunning_ = false;
    // The severity of the last line while it has not ended yet, and whether it has.
    Severity openLine_ = Severity::None;
    bool atLineStart_ = true;
    int errors_ = 0;
    int warnings_ = 0;
    int notes_ = 0;
};

} // namespace ardunel
