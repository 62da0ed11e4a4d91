#include "gui/qt_user_interface.h"

#include "base/paths.h"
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
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QUrl>
#include <utility>

namespace ardunel {

// Notes a request to quit the application (QEvent::Quit, which the window system or session
// sends, or QCoreApplication::quit) so that the next PumpMessages reports it. The event is
// consumed: left alone it would end every running event loop, modal dialogs included, in the
// middle of an action.
class QtUserInterface::QuitWatcher : public QObject {
public:
    explicit QuitWatcher(bool& quitRequested) : quitRequested_(quitRequested) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == QCoreApplication::instance() && event->type() == QEvent::Quit) {
            quitRequested_ = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool& quitRequested_;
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

constexpr const char* kBaseTitle = "Ardunel v0.04";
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

MessageWindow* QtUserInterface::CurrentMessageWindow() {
    FlushLog();
    return messageWindow_.get();
}

void QtUserInterface::FlushLog() {
    sinceFlush_.start();
    if (pendingLog_.isEmpty())
        return;
    if (messageWindow_)
        messageWindow_->Append(pendingLog_);
    pendingLog_.clear();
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
    MessageWindow::Hooks hooks;
    hooks.questionPending = [this] { return QuestionPending(); };
    hooks.closedByUser = [this](const QWidget& window) {
        SaveWindowPosition(window, settings_, kMessageWindowPlace);
        MarkCloseRequested();
    };
    pendingLog_.clear();
    messageWindow_ = std::make_unique<MessageWindow>(std::move(hooks));
    messageWindow_->setWindowTitle(MessageWindowTitle());
    RestoreWindowPosition(*messageWindow_, settings_, kMessageWindowPlace);
    messageWindow_->show();
    messageWindow_->raise();
    messageWindow_->activateWindow();
}

void QtUserInterface::AppendToMessageWindow(std::string_view text) {
    if (!messageWindow_)
        return;
    pendingLog_ += WindowLines(text);
    if (!sinceFlush_.isValid() || sinceFlush_.elapsed() >= kLogFlushMs)
        FlushLog();
}

void QtUserInterface::EnableMessageWindowClose() {
    FlushLog();
    if (messageWindow_)
        messageWindow_->EnableClose();
}

void QtUserInterface::WaitForMessageWindowClose() {
    FlushLog();
    if (!messageWindow_ || !messageWindow_->isVisible()) {
        // Nothing is left that the user could close; waiting would never end.
        MarkCloseRequested();
        return;
    }
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (std::exchange(quitRequested_, false))
        MarkCloseRequested();
}

void QtUserInterface::CloseMessageWindow() {
    pendingLog_.clear();
    messageWindow_.reset();
}

bool QtUserInterface::PumpMessages() {
    if (!sincePump_.isValid() || sincePump_.elapsed() >= kPumpIntervalMs) {
        if (sinceFlush_.isValid() && sinceFlush_.elapsed() >= kLogFlushMs)
            FlushLog();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        sincePump_.start();
    }
    return std::exchange(quitRequested_, false);
}

} // namespace ardunel
