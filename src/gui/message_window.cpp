#include "gui/message_window.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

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

// Far more than any action logs; only a runaway log is cut, at its oldest lines.
constexpr int kMaxLogLines = 1'000'000;

} // namespace

MessageWindow::MessageWindow(Hooks hooks)
    : hooks_(std::move(hooks)), text_(new QPlainTextEdit(this)),
      close_(new QPushButton(QStringLiteral("Close"), this)) {
    setWindowTitle(QStringLiteral("Ardunel v0.04"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);

    text_->setReadOnly(true);
    // Every byte of a log line is kept: no reflowing, and no undo history that would only cost
    // memory in a window nobody edits.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setUndoRedoEnabled(false);
    text_->setMaximumBlockCount(kMaxLogLines);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text_->setFont(LogFont());

    close_->setEnabled(false);
    close_->setDefault(true);
    connect(close_, &QPushButton::clicked, this, [this] { TryClose(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_, 1);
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

    QTextCursor end(&document);
    end.movePosition(QTextCursor::End);
    end.insertText(text);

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

void MessageWindow::EnableClose() {
    close_->setEnabled(true);
    close_->setDefault(true);
    close_->setFocus(Qt::OtherFocusReason);
}

bool MessageWindow::MayClose() const {
    return close_->isEnabled() && !(hooks_.questionPending && hooks_.questionPending());
}

void MessageWindow::TryClose() {
    if (!isVisible() || !MayClose())
        return;
    if (hooks_.closedByUser)
        hooks_.closedByUser(*this);
    hide();
}

void MessageWindow::reject() {
    // Escape is a close request like the title bar's.
    TryClose();
}

void MessageWindow::closeEvent(QCloseEvent* event) {
    if (!isVisible()) {
        event->accept();
        return;
    }
    if (!MayClose()) {
        event->ignore();
        return;
    }
    if (hooks_.closedByUser)
        hooks_.closedByUser(*this);
    event->accept();
}

} // namespace ardunel
