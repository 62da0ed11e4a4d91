#pragma once

#include <QDialog>
#include <functional>

class QButtonGroup;
class QLabel;

namespace ardunel {

// The modal "Ardunel - Select Action" dialog: one button per action with a line beside it that
// says what it does. exec() returns the id of the button that ended it; Escape and the title
// bar's close count as Exit. A scene file dropped on it becomes the level of the next action.
class ActionChooser : public QDialog {
public:
    struct Hooks {
        // Runs just before the dialog closes, while it still has its place on the screen.
        std::function<void(const QWidget&)> onEnd;
        // A scene file was dropped on the dialog.
        std::function<void(const QString&)> levelDropped;
    };

    explicit ActionChooser(Hooks hooks = {});

    // The buttons with their action ids.
    QButtonGroup& Buttons() { return *buttons_; }

    // Shows which level the next action takes, or nothing when it is empty.
    void ShowNextLevel(const QString& scenePath);
    const QLabel& NextLevelLabel() const { return *nextLevel_; }

    void done(int result) override;
    void reject() override;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QButtonGroup* buttons_;
    QLabel* nextLevel_;
    Hooks hooks_;
};

// The name of an action as its button shows it, without the mnemonic: "Import Model".
QString ActionName(int id);

} // namespace ardunel
