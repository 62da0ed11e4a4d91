/*
 * Asks a question in a bar within a window. Ask fills and shows the bar, then runs a nested event
 * loop, so its caller waits while the window still paints and takes input. A clicked button or
 * Refuse leads to Answer, which stores the answer and ends that loop; Ask then hides the bar and
 * returns it. Ask sets loop_ and Answer clears it, which marks whether a question waits.
 */
#include "gui/question_bar.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace ardunel {

namespace {

struct BarLayout {
    QDialogButtonBox::StandardButtons buttons;
    QDialogButtonBox::StandardButton defaultButton;
    BoxAnswer refusal;
};

// The same buttons, default and refusal as the message box of these buttons.
BarLayout LayoutFor(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return {QDialogButtonBox::Ok, QDialogButtonBox::Ok, BoxAnswer::Ok};
    case BoxButtons::OkCancel:
        return {QDialogButtonBox::Ok | QDialogButtonBox::Cancel, QDialogButtonBox::Ok,
                BoxAnswer::Cancel};
    case BoxButtons::YesNo:
        return {QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::Yes, BoxAnswer::No};
    case BoxButtons::YesNoDefaultNo:
        return {QDialogButtonBox::Yes | QDialogButtonBox::No, QDialogButtonBox::No, BoxAnswer::No};
    }
    return {QDialogButtonBox::Ok, QDialogButtonBox::Ok, BoxAnswer::Ok};
}

// Cancel and No both come out as the refusal, so the layout decides which is meant: Cancel for
// OkCancel, No for YesNo.
BoxAnswer AnswerOf(QDialogButtonBox::StandardButton button, BoxAnswer refusal) {
    switch (button) {
    case QDialogButtonBox::Ok:
        return BoxAnswer::Ok;
    case QDialogButtonBox::Yes:
        return BoxAnswer::Yes;
    default:
        return refusal;
    }
}

QDialogButtonBox::StandardButton ButtonOf(BoxAnswer answer) {
    switch (answer) {
    case BoxAnswer::Ok:
        return QDialogButtonBox::Ok;
    case BoxAnswer::Cancel:
        return QDialogButtonBox::Cancel;
    case BoxAnswer::Yes:
        return QDialogButtonBox::Yes;
    case BoxAnswer::No:
        return QDialogButtonBox::No;
    }
    return QDialogButtonBox::NoButton;
}

// Lines of the summary shown at once; a longer one scrolls.
constexpr int kDetailLines = 7;

} // namespace

QuestionBar::QuestionBar(QWidget* parent)
    : QFrame(parent), title_(new QLabel(this)), text_(new QLabel(this)),
      detail_(new QPlainTextEdit(this)), buttons_(new QDialogButtonBox(this)) {
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);

    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    // Questions hold paths and texts such as "<filename>.3ds" that must not be read as markup.
    for (QLabel* label : {title_, text_}) {
        label->setTextFormat(Qt::PlainText);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    text_->setWordWrap(true);

    detail_->setReadOnly(true);
    detail_->setUndoRedoEnabled(false);
    detail_->setLineWrapMode(QPlainTextEdit::NoWrap);
    detail_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    // Connected once for all questions: refusal_ is read at the click, so it belongs to the
    // question then shown.
    connect(buttons_, &QDialogButtonBox::clicked, this, [this](QAbstractButton* button) {
        Answer(AnswerOf(buttons_->standardButton(button), refusal_));
    });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title_);
    layout->addWidget(text_);
    layout->addWidget(detail_);
    layout->addWidget(buttons_);
    hide();
}

// If the bar is destroyed while a question waits, the loop must end, or Ask would never return to
// its caller.
QuestionBar::~QuestionBar() {
    if (loop_ != nullptr)
        loop_->quit();
}

// Null when the current question lacks that button, as for Cancel after a YesNo question.
QPushButton* QuestionBar::Button(BoxAnswer answer) const {
    return buttons_->button(ButtonOf(answer));
}

// No question may be waiting already: a second call would overwrite loop_, and no answer could
// then end the first loop. AsksInMessageWindow checks this beforehand.
BoxAnswer QuestionBar::Ask(const QString& title, const QString& text, BoxButtons buttons,
                           const QString& detail) {
    const BarLayout layout = LayoutFor(buttons);
    title_->setText(title);
    text_->setText(text);
    // Lines end with a line break, which would only add an empty line at the end.
    QString lines = detail;
    while (lines.endsWith(QLatin1Char('\n')))
        lines.chop(1);
    detail_->setPlainText(lines);
    detail_->setVisible(!detail.isEmpty());
    FitDetail();
    buttons_->setStandardButtons(layout.buttons);
    refusal_ = layout.refusal;
    answer_ = layout.refusal;
    show();
    QPushButton* preferred = buttons_->button(layout.defaultButton);
    preferred->setDefault(true);
    preferred->setFocus(Qt::OtherFocusReason);

    QEventLoop loop;
    loop_ = &loop;
    // An event handled in the loop may delete the bar; then only locals such as layout may be
    // used.
    QPointer<QuestionBar> self(this);
    loop.exec();
    if (!self)
        return layout.refusal;
    hide();
    return answer_;
}

// Without wrapping, one block is one line, so the text must be set first. With a line spacing of
// 16, 20 lines clamp to 7: 112 pixels plus 8 for the half line, then frame and margins.
void QuestionBar::FitDetail() {
    // As high as its lines, up to a few: the log above is what the user reviews.
    const int lines = std::clamp(detail_->document()->blockCount(), 2, kDetailLines);
    const QFontMetrics metrics(detail_->font());
    detail_->setFixedHeight(metrics.lineSpacing() * lines + metrics.lineSpacing() / 2 +
                            2 * detail_->frameWidth() +
                            static_cast<int>(detail_->document()->documentMargin() * 2));
}

void QuestionBar::Refuse() {
    Answer(refusal_);
}

void QuestionBar::Answer(BoxAnswer answer) {
    if (loop_ == nullptr)
        return;
    answer_ = answer;
    // quit() lets exec() return only later; with loop_ cleared first, another click or Refuse in
    // between cannot change the answer.
    std::exchange(loop_, nullptr)->quit();
}

} // namespace ardunel
