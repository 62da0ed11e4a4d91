#include "gui/qt_user_interface.h"

#include "base/paths.h"
#include "base/version.h"
#include "gui/action_chooser.h"
#include "gui/base_instance_dialog.h"
#include "gui/import_options_dialog.h"
#include "gui/message_box.h"
#include "gui/message_window.h"
#include "gui/qt_text.h"
#include "gui/recent_levels.h"
#include "gui/window_placement.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <thread>
#include <type_traits>
#include <utility>

namespace ardunel {

// Notes a request to quit the application (QEvent::Quit, which the window system or session
// sends, or QCoreApplication::quit) so that the next PumpMessages reports it. The event is
// consumed: left alone it would end every running event loop, modal dialogs included, in the
// middle of an action.
class QtUserInterface::QuitWatcher : public QObject {
public:
    explicit QuitWatcher(std::atomic<bool>& quitRequested) : quitRequested_(quitRequested) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitRequested_ = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::atomic<bool>& quitRequested_;
};

namespace {

// Sets the dialog that owns message boxes for as long as it is shown.
class DialogScope {
public:
    DialogScope(QPointer<QWidget>& current, QWidget* dialog)
        : current_(current), previous_(current) {
        current_ = dialog;
    }
    ~DialogScope() { current_ = previous_; }
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;

private:
    QPointer<QWidget>& current_;
    QPointer<QWidget> previous_;
};

// A name filter for the file dialog: "description (patterns)". The core separates patterns with
// semicolons; Qt wants blanks. Each pattern also matches its ending in any letter case, since
// game data copied from Windows media often has upper-case names.
QString NameFilter(const FileFilter& filter) {
    QStringList patterns;
    for (const QString& pattern :
         TextFromBytes(filter.pattern).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        QString anyCase;
        for (QChar c : pattern.trimmed()) {
            if (c.isLetter() && c.toLower() != c.toUpper())
                anyCase += QLatin1Char('[') + c.toLower() + c.toUpper() + QLatin1Char(']');
            else
                anyCase += c;
        }
        patterns << anyCase;
    }
    return TextFromBytes(filter.description) + QStringLiteral(" (") +
           patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}

constexpr const char* kBaseTitle = kWindowTitle;
constexpr std::string_view kLevelChooserTitle = "Select Level";

// The given directory where it exists (found ignoring letter case, as the core lower-cases
// directories) and is not the root, which the core offers when it knows no directory yet.
QString UsableDirectory(const std::string& directory) {
    if (directory.empty())
        return {};
    QString resolved = PathFromBytes(ResolvePath(directory));
    QFileInfo info(resolved);
    if (!info.isDir() || QDir(resolved).isRoot())
        return {};
    return resolved;
}

// Update SWP asks for "any file" of its texture directory only to learn the directory.
bool AsksForTextureDirectory(int action, const FileChoice& choice) {
    return action == kActionUpdateSwp && choice.filter.pattern == "*.bmp";
}

// The directories of the recent levels that still exist, for the level chooser's side bar, then
// the computer and the home directory. Built afresh each time: the file dialog keeps its side bar
// in Qt's own settings, which would otherwise gather every directory ever shown there.
QList<QUrl> SidebarWithRecentLevels(Settings* settings) {
    const QList<QUrl> places = {QUrl(QStringLiteral("file:")),
                                QUrl::fromLocalFile(QDir::homePath())};
    QList<QUrl> urls;
    if (settings != nullptr) {
        for (const std::string& level : ReadRecentLevels(*settings)) {
            const QFileInfo scene(PathFromBytes(level));
            const QUrl directory = QUrl::fromLocalFile(scene.absolutePath());
            if (scene.exists() && !urls.contains(directory))
                urls << directory;
        }
    }
    for (const QUrl& place : places) {
        if (!urls.contains(place))
            urls << place;
    }
    return urls;
}

// The window copy of a log line ends its lines with CR LF; the text area wants plain line feeds.
QString WindowLines(std::string_view text) {
    QString lines = TextFromBytes(text);
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return lines;
}

} // namespace

QtUserInterface::QtUserInterface() : quitWatcher_(std::make_unique<QuitWatcher>(quitRequested_)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(quitWatcher_.get());
}

QtUserInterface::~QtUserInterface() {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(quitWatcher_.get());
}

QWidget* QtUserInterface::OwnerFor(BoxOwner owner) const {
    switch (owner) {
    case BoxOwner::None:
        return nullptr;
    case BoxOwner::Dialog:
        if (currentDialog_)
            return currentDialog_;
        [[fallthrough]];
    case BoxOwner::MessageWindow:
        if (messageWindow_ && messageWindow_->isVisible())
            return messageWindow_.get();
        return nullptr;
    }
    return nullptr;
}

bool QtUserInterface::OnGuiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

void QtUserInterface::RunOnGuiThread(const std::function<void()>& call) {
    if (OnGuiThread()) {
        call();
        return;
    }
    // The watcher lives on the GUI thread, so the call is queued there; the GUI thread runs an
    // event loop for as long as an action's work runs (RunAction).
    QMetaObject::invokeMethod(
        quitWatcher_.get(), [&call] { call(); }, Qt::BlockingQueuedConnection);
}

template <typename Call> auto QtUserInterface::FromGuiThread(Call&& call) {
    using Result = std::invoke_result_t<Call&>;
    if constexpr (std::is_void_v<Result>) {
        RunOnGuiThread(call);
    } else {
        Result result{};
        RunOnGuiThread([&] { result = call(); });
        return result;
    }
}

void QtUserInterface::RunAction(const std::function<void()>& work) {
    if (!OnGuiThread()) {
        work();
        return;
    }
    if (messageWindow_)
        messageWindow_->ActionStarted();
    QEventLoop loop;
    // The log and the progress reach the window on the GUI thread's own time, so that the work
    // never waits for a window to lay out or paint.
    QTimer refresh;
    refresh.setInterval(static_cast<int>(kLogFlushMs));
    QObject::connect(&refresh, &QTimer::timeout, [this] {
        FlushLog();
        ShowProgress();
    });
    refresh.start();
    std::thread worker([&work, &loop] {
        work();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    refresh.stop();
    FlushLog();
    if (messageWindow_)
        messageWindow_->ActionEnded();
}

void QtUserInterface::ShowProgress() {
    const ActionProgress* progress = Progress();
    if (progress == nullptr || !messageWindow_)
        return;
    const ActionProgress::Snapshot now = progress->Read();
    messageWindow_->ShowProgress(TextFromBytes(now.step), static_cast<qint64>(now.done),
                                 static_cast<qint64>(now.total));
}

MessageWindow* QtUserInterface::CurrentMessageWindow() {
    FlushLog();
    return messageWindow_.get();
}

void QtUserInterface::FlushLog() {
    sinceFlush_.start();
    QString lines;
    {
        std::lock_guard lock(logMutex_);
        lines.swap(pendingLog_);
    }
    if (!lines.isEmpty() && messageWindow_)
        messageWindow_->Append(lines);
}

bool QtUserInterface::AsksInMessageWindow(BoxOwner owner, BoxButtons buttons) const {
    return buttons != BoxButtons::Ok && owner != BoxOwner::Dialog && !currentDialog_ &&
           messageWindow_ && messageWindow_->isVisible() && !messageWindow_->Question().Waiting();
}

BoxAnswer QtUserInterface::ShowMessageBox(BoxOwner owner, std::string_view title,
                                          std::string_view text, BoxButtons buttons) {
    return ShowMessageBoxWithDetail(owner, title, text, buttons, {});
}

BoxAnswer QtUserInterface::ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                                    std::string_view text, BoxButtons buttons,
                                                    std::string_view detail) {
    if (!OnGuiThread())
        return FromGuiThread(
            [&] { return ShowMessageBoxWithDetail(owner, title, text, buttons, detail); });
    FlushLog();
    if (AsksInMessageWindow(owner, buttons))
        return messageWindow_->Ask(TextFromBytes(title), TextFromBytes(text), buttons,
                                   WindowLines(detail));
    // A box has no room for the detail; the log it comes from holds it.
    return ShowMessageBoxOver(OwnerFor(owner), title, text, buttons);
}

QString QtUserInterface::MessageWindowTitle() const {
    QString title = QString::fromLatin1(kBaseTitle);
    const QString action = ActionName(currentAction_);
    if (!action.isEmpty())
        title += QStringLiteral(" - ") + action;
    if (!levelPath_.empty())
        title += QStringLiteral(" - ") + QFileInfo(PathFromBytes(levelPath_)).fileName();
    return title;
}

QString QtUserInterface::StartDirectory(const std::string& directory) const {
    if (QString given = UsableDirectory(directory); !given.isEmpty())
        return given;
    if (!levelPath_.empty()) {
        const QFileInfo level(PathFromBytes(levelPath_));
        if (level.dir().exists())
            return level.absolutePath();
    }
    if (!lastDirectory_.isEmpty() && QFileInfo(lastDirectory_).isDir())
        return lastDirectory_;
    return QDir::currentPath();
}

void QtUserInterface::NoteChosen(const QString& path, bool isLevel) {
    const QFileInfo chosen(path);
    lastDirectory_ = chosen.isDir() ? chosen.absoluteFilePath() : chosen.absolutePath();
    if (!isLevel)
        return;
    levelPath_ = PathToBytes(path);
    if (settings_ != nullptr)
        RememberRecentLevel(*settings_, levelPath_);
    if (messageWindow_)
        messageWindow_->setWindowTitle(MessageWindowTitle());
}

int QtUserInterface::ChooseAction() {
    if (!OnGuiThread())
        return FromGuiThread([&] { return ChooseAction(); });
    FlushLog();
    ActionChooser::Hooks hooks;
    hooks.onEnd = [this](const QWidget& window) {
        SaveWindowPosition(window, settings_, kActionChooserPlace);
    };
    hooks.levelDropped = [this](const QString& scene) { nextLevel_ = PathToBytes(scene); };
    ActionChooser chooser(std::move(hooks));
    chooser.ShowNextLevel(PathFromBytes(nextLevel_));
    RestoreWindowPosition(chooser, settings_, kActionChooserPlace);
    DialogScope scope(currentDialog_, &chooser);
    currentAction_ = chooser.exec();
    levelPath_.clear();
    return currentAction_;
}

std::string QtUserInterface::ChooseTextureDirectory(const FileChoice& choice) {
    QFileDialog dialog(OwnerFor(BoxOwner::MessageWindow), TextFromBytes(choice.title),
                       StartDirectory(choice.initialDirectory));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    DialogScope scope(currentDialog_, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.front()).isDir())
        return {};
    NoteChosen(chosen.front(), false);
    // The core takes the directory of what it is given; a closing separator makes that the
    // directory itself.
    QString directory = QDir(chosen.front()).absolutePath();
    if (!directory.endsWith(QLatin1Char('/')))
        directory += QLatin1Char('/');
    return PathToBytes(directory);
}

std::string QtUserInterface::ChooseFile(const FileChoice& choice) {
    if (!OnGuiThread())
        return FromGuiThread([&] { return ChooseFile(choice); });
    FlushLog();
    if (AsksForTextureDirectory(currentAction_, choice))
        return ChooseTextureDirectory(choice);
    const bool isLevel = choice.title == kLevelChooserTitle;
    std::string initialDirectory = choice.initialDirectory;
    std::string initialFile = choice.initialFile;
    if (isLevel && !nextLevel_.empty()) {
        const QFileInfo next(PathFromBytes(std::exchange(nextLevel_, {})));
        initialDirectory = PathToBytes(next.absolutePath());
        initialFile = PathToBytes(next.fileName());
    }
    QFileDialog dialog(OwnerFor(BoxOwner::MessageWindow), TextFromBytes(choice.title),
                       StartDirectory(initialDirectory));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // The description already names the endings; the case-blind patterns would only clutter it.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(NameFilter(choice.filter));
    if (isLevel)
        dialog.setSidebarUrls(SidebarWithRecentLevels(settings_));
    if (!initialFile.empty())
        dialog.selectFile(PathFromBytes(initialFile));
    DialogScope scope(currentDialog_, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || !QFileInfo(chosen.front()).isFile())
        return {};
    NoteChosen(chosen.front(), isLevel);
    return PathToBytes(chosen.front());
}

std::string QtUserInterface::ChooseSaveFile(const SaveFileChoice& choice) {
    if (!OnGuiThread())
        return FromGuiThread([&] { return ChooseSaveFile(choice); });
    FlushLog();
    QFileDialog dialog(OwnerFor(BoxOwner::MessageWindow), TextFromBytes(choice.title),
                       StartDirectory(choice.initialDirectory));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The core asks before it replaces a file, and never writes over the level's own.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    QStringList filters;
    for (const FileFilter& filter : choice.filters)
        filters << NameFilter(filter);
    dialog.setNameFilters(filters);
    if (!choice.initialFile.empty())
        dialog.selectFile(PathFromBytes(choice.initialFile));
    DialogScope scope(currentDialog_, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty())
        return {};
    QString path = chosen.front();
    NoteChosen(path, false);
    // A name typed without an ending takes the one of the filter shown.
    const qsizetype filter = filters.indexOf(dialog.selectedNameFilter());
    if (QFileInfo(path).suffix().isEmpty() && filter >= 0) {
        const std::string& pattern = choice.filters[static_cast<size_t>(filter)].pattern;
        if (pattern.size() > 1 && pattern[0] == '*')
            path += TextFromBytes(pattern.substr(1));
    }
    return PathToBytes(path);
}

bool QtUserInterface::EditImportOptions(ImportOptionsForm& form,
                                        const ImportOptionsAcceptor& accept) {
    if (!OnGuiThread())
        return FromGuiThread([&] { return EditImportOptions(form, accept); });
    FlushLog();
    ImportOptionsDialog dialog(form, accept, OwnerFor(BoxOwner::MessageWindow));
    DialogScope scope(currentDialog_, &dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    form = dialog.Confirmed();
    return true;
}

std::optional<std::string>
QtUserInterface::ChooseBaseInstance(const std::vector<std::string>& names,
                                    std::string_view previous) {
    if (!OnGuiThread())
        return FromGuiThread([&] { return ChooseBaseInstance(names, previous); });
    FlushLog();
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names)
        shown << TextFromBytes(name);
    BaseInstanceDialog dialog(shown, TextFromBytes(previous), OwnerFor(BoxOwner::MessageWindow));
    DialogScope scope(currentDialog_, &dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.ChosenRow() < 0)
        return std::nullopt;
    // The level's own bytes, whatever the text shown made of them.
    return names[static_cast<size_t>(dialog.ChosenRow())];
}

void QtUserInterface::OpenMessageWindow() {
    if (!OnGuiThread())
        return FromGuiThread([&] { OpenMessageWindow(); });
    MessageWindow::Hooks hooks;
    hooks.questionPending = [this] { return QuestionPending(); };
    hooks.closedByUser = [this](const QWidget& window) {
        SaveWindowPosition(window, settings_, kMessageWindowPlace);
        MarkCloseRequested();
    };
    hooks.cancelRequested = [this] {
        if (ActionProgress* progress = Progress())
            progress->RequestCancel();
    };
    {
        std::lock_guard lock(logMutex_);
        pendingLog_.clear();
        logOpen_ = true;
    }
    messageWindow_ = std::make_unique<MessageWindow>(std::move(hooks));
    messageWindow_->setWindowTitle(MessageWindowTitle());
    RestoreWindowPosition(*messageWindow_, settings_, kMessageWindowPlace);
    messageWindow_->show();
    messageWindow_->raise();
    messageWindow_->activateWindow();
}

void QtUserInterface::AppendToMessageWindow(std::string_view text) {
    const QString lines = WindowLines(text);
    {
        std::lock_guard lock(logMutex_);
        if (!logOpen_)
            return;
        pendingLog_ += lines;
    }
    // From the action's thread the lines wait for the GUI thread's next refresh.
    if (OnGuiThread() && (!sinceFlush_.isValid() || sinceFlush_.elapsed() >= kLogFlushMs))
        FlushLog();
}

void QtUserInterface::EnableMessageWindowClose() {
    if (!OnGuiThread())
        return FromGuiThread([&] { EnableMessageWindowClose(); });
    FlushLog();
    if (messageWindow_)
        messageWindow_->EnableClose();
}

void QtUserInterface::WaitForMessageWindowClose() {
    if (!OnGuiThread())
        return FromGuiThread([&] { WaitForMessageWindowClose(); });
    FlushLog();
    if (!messageWindow_ || !messageWindow_->isVisible()) {
        // Nothing is left that the user could close; waiting would never end.
        MarkCloseRequested();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (quitRequested_.exchange(false))
        MarkCloseRequested();
}

void QtUserInterface::CloseMessageWindow() {
    if (!OnGuiThread())
        return FromGuiThread([&] { CloseMessageWindow(); });
    {
        std::lock_guard lock(logMutex_);
        pendingLog_.clear();
        logOpen_ = false;
    }
    messageWindow_.reset();
}

void QtUserInterface::OfferTexturePages(const std::string& pidPath, const std::string& swpPath) {
    if (!OnGuiThread())
        return FromGuiThread([&] { OfferTexturePages(pidPath, swpPath); });
    FlushLog();
    if (messageWindow_)
        messageWindow_->ShowTexturePages(pidPath, swpPath);
}

bool QtUserInterface::PumpMessages() {
    // The action's thread has no events to process: the GUI thread runs its own loop.
    if (!OnGuiThread())
        return quitRequested_.load(std::memory_order_relaxed) && quitRequested_.exchange(false);
    if (!sincePump_.isValid() || sincePump_.elapsed() >= kPumpIntervalMs) {
        if (sinceFlush_.isValid() && sinceFlush_.elapsed() >= kLogFlushMs)
            FlushLog();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sincePump_.start();
    }
    return quitRequested_.exchange(false);
}

} // namespace ardunel
