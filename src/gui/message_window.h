#pragma once

#include <QDialog>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace ardunel {

// The modeless "Ardunel v0.04" window of one action cycle: the log of the action in a read-only
// text area and a Close button. Close stays disabled while the action runs, so the user cannot
// tear the window down under it, and a close from the title bar is ignored meanwhile.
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

    // The action has ended: Close becomes usable and takes the keyboard focus.
    void EnableClose();

    QPlainTextEdit& TextArea() { return *text_; }
    QPushButton& CloseButton() { return *close_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    bool MayClose() const;
    void TryClose();

    Hooks hooks_;
    QPlainTextEdit* text_;
    QPushButton* close_;
};

} // namespace ardunel
