#include "gui/message_box.h"

#include "gui/qt_text.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace ardunel {

namespace {

struct BoxLayout {
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton escapeButton;
    BoxAnswer refusal;
};

BoxLayout LayoutFor(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, BoxAnswer::Ok};
    case BoxButtons::OkCancel:
        return {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Cancel,
                BoxAnswer::Cancel};
    case BoxButtons::YesNo:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes, QMessageBox::No,
                BoxAnswer::No};
    case BoxButtons::YesNoDefaultNo:
        return {QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::No,
                BoxAnswer::No};
    }
    return {QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, BoxAnswer::Ok};
}

// Room for a box's widest text line before the box wraps it.
constexpr int kMaxTextWidth = 760;

// QMessageBox wraps every text wider than about 500 pixels, which tears apart texts that are laid
// out in lines with their own indentation, such as the start-up warning. A spacer as wide as the
// longest line in the text's column keeps the lines whole, within most of the screen's width.
void KeepLinesWhole(QMessageBox& box, const QString& text) {
    auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    auto* grid = dynamic_cast<QGridLayout*>(box.layout());
    if (label == nullptr || grid == nullptr)
        return;
    int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(label), &row, &column, &rowSpan, &columnSpan);
    const QFontMetrics metrics(label->font());
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const QScreen* screen = box.parentWidget() != nullptr ? box.parentWidget()->screen()
                                                          : QGuiApplication::primaryScreen();
    int limit = kMaxTextWidth;
    if (screen != nullptr)
        limit = std::min(limit, screen->availableGeometry().width() * 3 / 4);
    grid->addItem(new QSpacerItem(std::min(widest, limit), 0), grid->rowCount(), column, 1,
                  columnSpan);
}

} // namespace

BoxAnswer ShowMessageBoxOver(QWidget* owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) {
    const BoxLayout layout = LayoutFor(buttons);
    QMessageBox box(owner);
    box.setWindowTitle(TextFromBytes(title));
    // Messages hold paths and texts such as "<filename>.3ds" that must not be read as markup.
    box.setTextFormat(Qt::PlainText);
    const QString shownText = TextFromBytes(text);
    box.setText(shownText);
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    box.setIcon(QMessageBox::NoIcon);
    box.setStandardButtons(layout.buttons);
    box.setDefaultButton(layout.defaultButton);
    box.setEscapeButton(layout.escapeButton);
    KeepLinesWhole(box, shownText);

    box.exec();
    QAbstractButton* pressed = box.clickedButton();
    if (pressed == nullptr)
        return layout.refusal;
    if (pressed == box.button(QMessageBox::Ok))
        return BoxAnswer::Ok;
    if (pressed == box.button(QMessageBox::Yes))
        return BoxAnswer::Yes;
    return layout.refusal;
}

} // namespace ardunel
