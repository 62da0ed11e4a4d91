#pragma once

#include "ui/user_interface.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class QObject;
class QWidget;

namespace ardunel {

class MessageWindow;
class Settings;

// The desktop program's user interface: real windows and dialogs of Qt Widgets. It needs a
// QApplication; its windows live on the application's thread (the GUI thread), which the action
// loop runs on. An action's work runs on a thread of its own (RunAction) while the GUI thread
// keeps its event loop going, so that the window answers, shows the progress and takes a
// cancel. Every call the work makes here is carried out on the GUI thread, the caller waiting
// for its answer; only log lines do not wait.
//
// Log lines arrive far faster than anyone reads them (a directory import logs tens of thousands),
// and laying out and painting each one alone costs a hundred times the work that logged it. So
// lines are gathered (under a lock, from any thread) and handed to the window at most every
// kLogFlushMs; work on the GUI thread processes events at most every kPumpIntervalMs. Every
// question, chooser and the end of the action show the window complete first.
class QtUserInterface : public UserInterface {
public:
    QtUserInterface();
    ~QtUserInterface() override;
    QtUserInterface(const QtUserInterface&) = delete;
    QtUserInterface& operator=(const QtUserInterface&) = delete;

    // Where the action chooser and the message window remember their places. The settings
    // object must outlive this interface; its store may change underneath (start-up attaches the
    // settings file).
    void SetSettings(Settings* settings) { settings_ = settings; }

    // Questions about the action's log (more than an OK button, asked while the message window
    // is up and no dialog is) appear in the window's question bar, below the lines they refer
    // to; every other box is a modal message box.
    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) override;
    BoxAnswer ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                       std::string_view text, BoxButtons buttons,
                                       std::string_view detail) override;
    int ChooseAction() override;
    std::string ChooseFile(const FileChoice& choice) override;
    std::string ChooseSaveFile(const SaveFileChoice& choice) override;
    bool EditImportOptions(ImportOptionsForm& form, const ImportOptionsAcceptor& accept) override;
    std::optional<std::string> ChooseBaseInstance(const std::vector<std::string>& names,
                                                  std::string_view previous) override;
    void OpenMessageWindow() override;
    void AppendToMessageWindow(std::string_view text) override;
    void EnableMessageWindowClose() override;
    void WaitForMessageWindowClose() override;
    void CloseMessageWindow() override;
    void OfferTexturePages(const std::string& pidPath, const std::string& swpPath) override;
    bool PumpMessages() override;
    void RunAction(const std::function<void()>& work) override;

    // Runs `call` on the GUI thread and waits for it to end; at once when called there.
    void RunOnGuiThread(const std::function<void()>& call);

    // The message window of the current action cycle with every line logged so far, or null.
    MessageWindow* CurrentMessageWindow();

    // The level the next action takes, as if picked in the level chooser: the chooser opens
    // with it selected. A scene file dropped on the action chooser lands here.
    void SetNextLevel(const std::string& scenePath) { nextLevel_ = scenePath; }

    static constexpr qint64 kLogFlushMs = 50;
    static constexpr qint64 kPumpIntervalMs = 15;

private:
    class QuitWatcher;

    static bool OnGuiThread();
    // The result of `call`, run on the GUI thread.
    template <typename Call> auto FromGuiThread(Call&& call);
    // Shows the running action's step in the message window.
    void ShowProgress();

    QWidget* OwnerFor(BoxOwner owner) const;
    bool AsksInMessageWindow(BoxOwner owner, BoxButtons buttons) const;
    // Hands the gathered log lines to the window.
    void FlushLog();
    // "Ardunel v0.04 - Import Model - sample.scn", as far as the cycle has got.
    QString MessageWindowTitle() const;
    // Where a file chooser starts: the given directory while it exists and is not the root
    // (the core's "no directory yet"), else the level's, else the last one chosen.
    QString StartDirectory(const std::string& directory) const;
    void NoteChosen(const QString& path, bool isLevel);
    std::string ChooseTextureDirectory(const FileChoice& choice);

    Settings* settings_ = nullptr;
    std::unique_ptr<MessageWindow> messageWindow_;
    // The modal dialog being shown, which owns the message boxes its buttons raise.
    QPointer<QWidget> currentDialog_;
    std::unique_ptr<QuitWatcher> quitWatcher_;
    std::atomic<bool> quitRequested_ = false;
    int currentAction_ = 0;
    std::string levelPath_;
    std::string nextLevel_;
    QString lastDirectory_;
    // Lines gathered for the window, and whether a window takes them; guarded by logMutex_.
    std::mutex logMutex_;
    QString pendingLog_;
    bool logOpen_ = false;
    QElapsedTimer sinceFlush_;
    QElapsedTimer sincePump_;
};

} // namespace ardunel
