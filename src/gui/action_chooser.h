#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;

namespace ardunel {

// The modal "Ardunel - Select Action" dialog: one button per action with a line beside it that
// says what it does. exec() returns the id of the button that ended it; Escape and the title
// bar's close count as Exit.
class ActionChooser : public QDialog {
public:
    // `onEnd` runs just before the dialog closes, while it still has its place on the screen.
    explicit ActionChooser(std::function<void(const QWidget&)> onEnd = {});

    // The buttons with their action ids.
    QButtonGroup& Buttons() { return *buttons_; }

    void done(int result) override;
    void reject() override;

private:
    QButtonGroup* buttons_;
    std::function<void(const QWidget&)> onEnd_;
};

} // namespace ardunel
