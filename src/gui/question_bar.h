#pragma once

#include "ui/user_interface.h"

#include <QFrame>

class QDialogButtonBox;
class QEventLoop;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ardunel {

// A question asked inside the message window, below the log: the same title, text and buttons
// as a message box, and a detail (what a save would change) above the buttons. Unlike a box over
// the window it leaves the log in view and scrollable while the user makes up their mind.
class QuestionBar : public QFrame {
public:
    explicit QuestionBar(QWidget* parent);
    ~QuestionBar() override;
    QuestionBar(const QuestionBar&) = delete;
    QuestionBar& operator=(const QuestionBar&) = delete;

    // Shows the question and processes events until one of its buttons answers it, or Refuse
    // does. Runs on the GUI thread, in an event loop of its own.
    BoxAnswer Ask(const QString& title, const QString& text, BoxButtons buttons,
                  const QString& detail);

    bool Waiting() const { return loop_ != nullptr; }
    // Answers the waiting question as a box's Escape would: with its refusal, never Yes or OK.
    void Refuse();

    QLabel& Title() { return *title_; }
    QLabel& Text() { return *text_; }
    QPlainTextEdit& Detail() { return *detail_; }
    QDialogButtonBox& Buttons() { return *buttons_; }
    // The button that gives this answer, or null when the question does not offer it.
    QPushButton* Button(BoxAnswer answer) const;

private:
    void Answer(BoxAnswer answer);
    void FitDetail();

    QLabel* title_;
    QLabel* text_;
    QPlainTextEdit* detail_;
    QDialogButtonBox* buttons_;
    QEventLoop* loop_ = nullptr;
    BoxAnswer answer_ = BoxAnswer::Cancel;
    BoxAnswer refusal_ = BoxAnswer::Cancel;
};

} // namespace ardunel
