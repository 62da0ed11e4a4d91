#include "gui/message_window.h"

#include "base/version.h"
#include "gui/texture_pages_view.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace ardunel {

namespace {

// The log's columns line up only in a font of fixed pitch. The system's fixed font is not always
// one (with some font sets installed it resolves to a proportional face), so a known
// monospaced family is asked for then.
QFont LogFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (QFontInfo(font).fixedPitch())
        return font;
    for (const char* family :
         {"DejaVu Sans Mono", "Noto Sans Mono", "Liberation Mono", "monospace"}) {
        QFont candidate(QString::fromLatin1(family), font.pointSize());
        candidate.setStyleHint(QFont::Monospace);
        candidate.setFixedPitch(true);
        if (QFontInfo(candidate).fixedPitch())
            return candidate;
    }
    return font;
}

QTextCharFormat FormatOf(MessageWindow::Severity severity) {
    QTextCharFormat format;
    switch (severity) {
    case MessageWindow::Severity::Error:
        format.setForeground(QColor(0xb0, 0x00, 0x20));
        format.setFontWeight(QFont::Bold);
        break;
    case MessageWindow::Severity::Warning:
        format.setForeground(QColor(0xa0, 0x58, 0x00));
        break;
    case MessageWindow::Severity::Note:
        format.setForeground(QColor(0x1f, 0x5f, 0xa8));
        break;
    case MessageWindow::Severity::None:
        break;
    }
    return format;
}

// Far more than any action logs; only a runaway log is cut, at its oldest lines.
constexpr int kMaxLogLines = 1'000'000;

} // namespace

MessageWindow::MessageWindow(Hooks hooks)
    : hooks_(std::move(hooks)), text_(new QPlainTextEdit(this)), problems_(new QListWidget(this)),
      counts_(new QLabel(this)), question_(new QuestionBar(this)),
      close_(new QPushButton(QStringLiteral("Close"), this)), tabs_(new QTabWidget(this)),
      pages_(new TexturePagesView(this)), step_(new QLabel(this)),
      progress_(new QProgressBar(this)), cancel_(new QPushButton(QStringLiteral("Cancel"), this)) {
    setWindowTitle(QString::fromLatin1(kWindowTitle));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    text_->setReadOnly(true);
    // Long lines (paths, lists of names) wrap at the window's edge rather than run off it; no
    // undo history, which would only cost memory in a window nobody edits.
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->setUndoRedoEnabled(false);
    text_->setMaximumBlockCount(kMaxLogLines);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    text_->setFont(LogFont());

    // Hidden until there is a problem to list, so that a clean log has the whole width.
    problems_->setVisible(false);
    problems_->setUniformItemSizes(true);
    problems_->setTextElideMode(Qt::ElideRight);
    connect(problems_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowLine(item->data(Qt::UserRole).toInt()); });
    auto* panes = new QSplitter(Qt::Horizontal, this);
    panes->addWidget(text_);
    panes->addWidget(problems_);
    panes->setStretchFactor(0, 3);
    panes->setStretchFactor(1, 1);
    panes->setChildrenCollapsible(false);
    ShowCounts();

    close_->setEnabled(false);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] { TryClose(); });

    // Enter must never cancel by accident: only Close is ever the default.
    cancel_->setAutoDefault(false);
    cancel_->setEnabled(false);
    // Cancel also takes back a question the action waits on: the refusal never saves.
    connect(cancel_, &QPushButton::clicked, this, [this] {
        RequestCancel();
        if (question_->Waiting())
            question_->Refuse();
    });
    progress_->setTextVisible(false);
    progress_->setFixedWidth(fontMetrics().horizontalAdvance(QLatin1Char('x')) * 20);
    progress_->setVisible(false);
    step_->setVisible(false);

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(counts_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status, 1);
    buttons->addWidget(step_);
    buttons->addWidget(progress_);
    buttons->addWidget(cancel_);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    tabs_->addTab(panes, QStringLiteral("Messages"));
    tabs_->addTab(pages_, QStringLiteral("Texture pages"));
    tabs_->setTabEnabled(1, false);
    layout->addWidget(tabs_, 1);
    layout->addWidget(question_);
    layout->addLayout(buttons);

    // About 90 columns and 30 lines of the log's font.
    QFontMetrics metrics(text_->font());
    resize(metrics.horizontalAdvance(QLatin1Char('x')) * 96, metrics.lineSpacing() * 32);
}

void MessageWindow::Append(const QString& text) {
    QTextDocument& document = *text_->document();
    QScrollBar& vertical = *text_->verticalScrollBar();
    QScrollBar& horizontal = *text_->horizontalScrollBar();

    const QTextCursor view = text_->textCursor();
    const int anchor = view.anchor();
    const int position = view.position();
    const int oldEnd = document.characterCount() - 1;
    const int firstLine = vertical.value();
    const int column = horizontal.value();
    const bool caretAtEnd = !view.hasSelection() && position == oldEnd;
    const bool follow = view.selectionEnd() == oldEnd && firstLine >= vertical.maximum();

    InsertColoured(text);

    if (follow) {
        QTextCursor caret(&document);
        caret.movePosition(QTextCursor::End);
        text_->setTextCursor(caret);
        vertical.setValue(vertical.maximum());
        horizontal.setValue(horizontal.minimum());
        return;
    }
    // A caret at the end stays at the end, so that following resumes once the user scrolls back
    // down; a selection keeps exactly the text it had.
    QTextCursor kept(&document);
    if (caretAtEnd) {
        kept.movePosition(QTextCursor::End);
    } else {
        kept.setPosition(anchor);
        kept.setPosition(position, QTextCursor::KeepAnchor);
    }
    if (text_->textCursor() != kept)
        text_->setTextCursor(kept);
    vertical.setValue(firstLine);
    horizontal.setValue(column);
}

MessageWindow::Severity MessageWindow::SeverityOf(QStringView line) {
    line = line.trimmed();
    if (line.startsWith(QLatin1String("ERROR")))
        return Severity::Error;
    if (line.startsWith(QLatin1String("WARNING")))
        return Severity::Warning;
    if (line.startsWith(QLatin1String("NOTE")))
        return Severity::Note;
    return Severity::None;
}

void MessageWindow::InsertColoured(const QString& text) {
    QTextCursor end(text_->document());
    end.movePosition(QTextCursor::End);
    // Plain lines go in together; each problem line on its own, to note where it stands.
    qsizetype runStart = 0;
    Severity runSeverity = openLine_;
    auto insertRun = [&](qsizetype upTo) {
        if (upTo > runStart)
            end.insertText(text.mid(runStart, upTo - runStart), FormatOf(runSeverity));
        runStart = upTo;
    };
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype lineEnd = lineBreak < 0 ? text.size() : lineBreak + 1;
        const QStringView line = QStringView(text).mid(at, lineEnd - at);
        if (atLineStart_) {
            const Severity severity = SeverityOf(line);
            if (severity != runSeverity || severity != Severity::None) {
                insertRun(at);
                runSeverity = severity;
            }
            openLine_ = severity;
            if (severity != Severity::None)
                NoteProblem(severity, end.blockNumber(), line);
        }
        atLineStart_ = lineBreak >= 0;
        at = lineEnd;
    }
    insertRun(text.size());
}

void MessageWindow::NoteProblem(Severity severity, int blockNumber, QStringView line) {
    auto* item = new QListWidgetItem(line.trimmed().toString());
    item->setData(Qt::UserRole, blockNumber);
    item->setForeground(FormatOf(severity).foreground());
    item->setToolTip(item->text());
    problems_->addItem(item);
    problems_->setVisible(true);
    switch (severity) {
    case Severity::Error:
        ++errors_;
        break;
    case Severity::Warning:
        ++warnings_;
        break;
    case Severity::Note:
        ++notes_;
        break;
    case Severity::None:
        break;
    }
    ShowCounts();
}

void MessageWindow::ShowCounts() {
    counts_->setText(QStringLiteral("%1 error(s), %2 warning(s), %3 note(s)")
                         .arg(errors_)
                         .arg(warnings_)
                         .arg(notes_));
}

void MessageWindow::ShowLine(int blockNumber) {
    const QTextBlock block = text_->document()->findBlockByNumber(blockNumber);
    if (!block.isValid())
        return;
    text_->setTextCursor(QTextCursor(block));
    text_->centerCursor();
}

void MessageWindow::ShowTexturePages(const std::string& pidPath, const std::string& swpPath) {
    pages_->ShowLevel(pidPath, swpPath);
    tabs_->setTabEnabled(tabs_->indexOf(pages_), true);
}

BoxAnswer MessageWindow::Ask(const QString& title, const QString& text, BoxButtons buttons,
                             const QString& detail) {
    return question_->Ask(title, text, buttons, detail);
}

void MessageWindow::EnableClose() {
    close_->setEnabled(true);
    close_->setDefault(true);
    close_->setFocus(Qt::OtherFocusReason);
}

void MessageWindow::ActionStarted() {
    actionRunning_ = true;
    cancel_->setEnabled(true);
    step_->clear();
    progress_->setRange(0, 0);
    step_->setVisible(true);
    progress_->setVisible(true);
}

void MessageWindow::ActionEnded() {
    actionRunning_ = false;
    cancel_->setEnabled(false);
    step_->setVisible(false);
    progress_->setVisible(false);
}

void MessageWindow::ShowProgress(const QString& step, qint64 done, qint64 total) {
    if (!actionRunning_)
        return;
    // Once cancelled, the label says so until the action has stopped.
    if (cancel_->isEnabled() && step_->text() != step)
        step_->setText(step);
    // A bar counts in int; the fraction is what matters.
    constexpr qint64 kScale = 1000;
    if (total <= 0) {
        progress_->setRange(0, 0);
        return;
    }
    progress_->setRange(0, static_cast<int>(kScale));
    progress_->setValue(static_cast<int>(std::min(done, total) * kScale / total));
}

void MessageWindow::RequestCancel() {
    if (!actionRunning_ || !cancel_->isEnabled())
        return;
    cancel_->setEnabled(false);
    step_->setText(QStringLiteral("Cancelling..."));
    if (hooks_.cancelRequested)
        hooks_.cancelRequested();
}

bool MessageWindow::MayClose() const {
    return close_->isEnabled() && !question_->Waiting() &&
           !(hooks_.questionPending && hooks_.questionPending());
}

void MessageWindow::TryClose() {
    if (!isVisible() || !MayClose())
        return;
    if (hooks_.closedByUser)
        hooks_.closedByUser(*this);
    hide();
}

void MessageWindow::reject() {
    // Escape refuses a question, as in a message box; while the action runs it is a cancel,
    // otherwise a close request like the title bar's.
    if (question_->Waiting())
        question_->Refuse();
    else if (actionRunning_)
        RequestCancel();
    else
        TryClose();
}

void MessageWindow::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    if (actionRunning_)
        RequestCancel();
    if (!MayClose()) {
        event->ignore();
        return;
    }
    if (hooks_.closedByUser)
        hooks_.closedByUser(*this);
    event->accept();
}

} // namespace ardunel
