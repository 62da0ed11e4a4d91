#pragma once

#include "gui/question_bar.h"

#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTextCharFormat;

namespace ardunel {

// The modeless "Ardunel v0.04" window of one action cycle: the log of the action in a read-only
// text area and a Close button. Close stays disabled while the action runs, so the user cannot
// tear the window down under it, and a close from the title bar is ignored meanwhile.
//
// Lines that start with ERROR, WARNING or NOTE (after their indentation) are problems: they are
// coloured by severity, listed beside the log (a click on one shows its line) and counted in
// the status bar, so that a long log need not be read line by line to find them.
class MessageWindow : public QDialog {
public:
    struct Hooks {
        // While this says yes, an action waits for an answer and the window refuses to close.
        std::function<bool()> questionPending;
        // The user closed the window; called while it is still on the screen.
        std::function<void(const QWidget&)> closedByUser;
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

    enum class Severity { None, Note, Warning, Error };
    // The severity a line announces by the word it starts with.
    static Severity SeverityOf(QStringView line);

    // Shows the log line with this block number in the middle of the view, with the caret on it.
    void ShowLine(int blockNumber);

    QPlainTextEdit& TextArea() { return *text_; }
    QPushButton& CloseButton() { return *close_; }
    QListWidget& ProblemList() { return *problems_; }
    QLabel& ProblemCounts() { return *counts_; }
    QuestionBar& Question() { return *question_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool MayClose() const;
    void TryClose();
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
    // The severity of the last line while it has not ended yet, and whether it has.
    Severity openLine_ = Severity::None;
    bool atLineStart_ = true;
    int errors_ = 0;
    int warnings_ = 0;
    int notes_ = 0;
};

} // namespace ardunel
