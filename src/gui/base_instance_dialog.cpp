/*
 * Lets the user pick one name from a list that a text field narrows. Filtering hides items and
 * never removes them, and each item stores its index in the names passed in, so the result is an
 * index into that original list. ChosenRow is the one test of whether there is a choice: the OK
 * button's state, the OK handler and the filter all rely on it.
 */
#include "gui/base_instance_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardunel {

namespace {

constexpr int kVisibleRows = 16;

} // namespace

BaseInstanceDialog::BaseInstanceDialog(const QStringList& names, const QString& previous,
                                       QWidget* owner)
    : QDialog(owner), filter_(new QLineEdit(this)), list_(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Ardunel"));

    auto* label =
        new QLabel(QStringLiteral("Select the model to extract by its base instance:"), this);
    label->setBuddy(filter_);
    filter_->setPlaceholderText(QStringLiteral("Filter"));
    filter_->setClearButtonEnabled(true);
    // Up and Down in the field move through the list, so that typing and choosing need no
    // change of focus.
    filter_->installEventFilter(this);

    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setUniformItemSizes(true);
    for (int row = 0; row < names.size(); ++row) {
        auto* item = new QListWidgetItem(names[row], list_);
        item->setData(Qt::UserRole, row);
        // With duplicate names equal to the previous one, the last of them ends up current.
        // Without a match nothing is selected and OK starts disabled.
        if (names[row] == previous)
            list_->setCurrentItem(item);
    }
    const QFontMetrics metrics(list_->font());
    list_->setMinimumSize(metrics.averageCharWidth() * 40, metrics.lineSpacing() * kVisibleRows);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (ChosenRow() >= 0)
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(filter_, &QLineEdit::textChanged, this,
            [this](const QString& text) { ApplyFilter(text); });
    // Connected only after the list is filled and ok_ is set, because the handler uses ok_ and
    // selecting the previous name above already changes the current item.
    connect(list_, &QListWidget::currentItemChanged, this,
            [this] { ok_->setEnabled(ChosenRow() >= 0); });
    connect(list_, &QListWidget::itemDoubleClicked, this, [this] { accept(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);

    ok_->setEnabled(ChosenRow() >= 0);
    if (QListWidgetItem* current = list_->currentItem())
        list_->scrollToItem(current, QAbstractItemView::PositionAtCenter);
    filter_->setFocus();
}

// A hidden item can remain the list's current one, so being current is not enough to count as
// chosen.
int BaseInstanceDialog::ChosenRow() const {
    const QListWidgetItem* current = list_->currentItem();
    if (current == nullptr || current->isHidden() || !current->isSelected())
        return -1;
    return current->data(Qt::UserRole).toInt();
}

// Keeps the choice while it still matches, else moves it to the first match. With "Box" chosen
// from "Box" and "Barrel", typing "ba" hides row 0 and selects "Barrel", so ChosenRow gives 1. An
// empty filter matches every name.
void BaseInstanceDialog::ApplyFilter(const QString& text) {
    const QString wanted = text.trimmed();
    for (int row = 0; row < list_->count(); ++row) {
        QListWidgetItem* item = list_->item(row);
        item->setHidden(!item->text().contains(wanted, Qt::CaseInsensitive));
    }
    if (ChosenRow() < 0)
        SelectFirstShown();
    else
        list_->scrollToItem(list_->currentItem());
    // Hiding items does not emit currentItemChanged, so the button is brought up to date here too.
    ok_->setEnabled(ChosenRow() >= 0);
}

void BaseInstanceDialog::SelectFirstShown() {
    for (int row = 0; row < list_->count(); ++row) {
        if (!list_->item(row)->isHidden()) {
            list_->setCurrentRow(row);
            return;
        }
    }
    // No name matches: clearing the current item makes ChosenRow return -1.
    list_->setCurrentItem(nullptr);
}

bool BaseInstanceDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
            key == Qt::Key_PageDown) {
            // The list handles the key as if it had the focus; returning true keeps the field from
            // handling it as well. Other keys go on to the field.
            QCoreApplication::sendEvent(list_, event);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace ardunel
