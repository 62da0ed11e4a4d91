/*
 * Asks for a model name in a fixed-size dialog that ends only through OK: accept() sets the
 * result, while reject() and closeEvent() turn other ways out away.
 */
#include "gui/model_name_dialog.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardunel {

namespace {

// The core takes at most this much of the name.
constexpr int kMaxNameLength = 255;

} // namespace

ModelNameDialog::ModelNameDialog(const QString& previousName, QWidget* owner)
    : QDialog(owner), name_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Ardunel"));
    // CustomizeWindowHint drops the default title bar buttons, so just the title is left.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    name_->setMaxLength(kMaxNameLength);
    // A placeholder is not part of text(), so an untouched field still reads as empty.
    name_->setPlaceholderText(previousName);
    name_->setMinimumWidth(QFontMetrics(name_->font()).averageCharWidth() * 40);

    auto* label = new QLabel(QStringLiteral("Enter name of model to extract:"), this);
    label->setBuddy(name_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ModelNameDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(label);
    layout->addWidget(name_);
    layout->addWidget(buttons);
    name_->setFocus();
}

void ModelNameDialog::reject() {
    // OK is the only way out.
}

void ModelNameDialog::closeEvent(QCloseEvent* event) {
    // Qt may send a close event from within accept(), with the result already set; that one must
    // pass. Before OK the result is still Rejected, so the close is ignored.
    if (result() == QDialog::Accepted)
        event->accept();
    else
        event->ignore();
}

} // namespace ardunel
