/*
 * Presents the import options as check boxes and text fields and gives them back as a form. The
 * constructor fills the widgets from the given form, and Form() reads them back at any time. OK
 * runs accept(), which passes the current form to the acceptor and closes the dialog only if that
 * agrees. The confirmed form changes only on that path, so after Cancel it is still the initial
 * one. Numbers stay text throughout; nothing here parses them.
 */
#include "gui/import_options_dialog.h"

#include "gui/model_preview_view.h"
#include "gui/qt_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ardunel {

namespace {

// The edit boxes take as much as the core reads back from them.
constexpr int kMaxFieldLength = 255;

// The width fits a sample such as "-00000.000" plus 16 pixels of room. It does not limit the
// input: a longer text scrolls inside the field, up to kMaxFieldLength characters.
QLineEdit* NumberField(const std::string& text, QWidget* parent) {
    auto* field = new QLineEdit(TextFromBytes(text), parent);
    field->setMaxLength(kMaxFieldLength);
    field->setAlignment(Qt::AlignRight);
    QFontMetrics metrics(field->font());
    field->setFixedWidth(metrics.horizontalAdvance(QStringLiteral("-00000.000")) + 16);
    return field;
}

QCheckBox* Switch(const char* label, bool on, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromLatin1(label), parent);
    box->setChecked(on);
    return box;
}

} // namespace

// Members are initialised in the order the header declares them, so a new widget belongs at the
// same place in both. The widgets have the dialog as parent, which deletes them with itself.
ImportOptionsDialog::ImportOptionsDialog(const ImportOptionsForm& form,
                                         ImportOptionsAcceptor accept, QWidget* owner)
    : QDialog(owner), confirmed_(form), accept_(std::move(accept)),
      replaceInstances_(Switch("Replace existing instances", form.replaceInstances, this)),
      replaceMeshes_(Switch("Replace existing meshes", form.replaceMeshes, this)),
      useStoredScale_(Switch("When replacing objects, use the stored scale factor if it exists",
                             form.useStoredScale, this)),
      saveScale_(Switch("Save scale factor to new object KScript (ext_ImportScale)", form.saveScale,
                        this)),
      resizeTextures_(
          Switch("Resize true-colour textures to powers of two", form.resizeTextures, this)),
      xOffset_(NumberField(form.xOffset, this)), yOffset_(NumberField(form.yOffset, this)),
      zOffset_(NumberField(form.zOffset, this)), scale_(NumberField(form.scale, this)) {
    setWindowTitle(QStringLiteral("Import Options"));
    // A title without a close box: the user answers with OK or Cancel.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto* outer = new QVBoxLayout(this);
    // Ties the dialog to the size its layout asks for, so it fits with or without the preview and
    // the user cannot resize it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* columns = new QHBoxLayout;
    outer->addLayout(columns);
    auto* layout = new QVBoxLayout;
    columns->addLayout(layout);
    // The options column was added first and so stands on the left, with the preview to its right.
    // Without a preview, preview_ stays null and no gap is added.
    if (form.preview) {
        preview_ = new ModelPreviewView(*form.preview, this);
        columns->addSpacing(12);
        columns->addWidget(preview_, 0, Qt::AlignTop);
    }
    for (QCheckBox* box :
         {replaceMeshes_, replaceInstances_, useStoredScale_, saveScale_, resizeTextures_})
        layout->addWidget(box);
    layout->addSpacing(8);

    layout->addWidget(
        new QLabel(QStringLiteral("Amount to offset imported object positions by:"), this));
    auto* offsets = new QHBoxLayout;
    offsets->addSpacing(16);
    const std::pair<const char*, QLineEdit*> axes[] = {
        {"&X:", xOffset_}, {"&Y:", yOffset_}, {"&Z:", zOffset_}};
    for (const auto& [label, field] : axes) {
        auto* name = new QLabel(QString::fromLatin1(label), this);
        // The buddy makes the label's mnemonic work: Alt+X moves the focus to the X field, and
        // likewise for Y, Z and the scale.
        name->setBuddy(field);
        offsets->addWidget(name);
        offsets->addWidget(field);
        offsets->addSpacing(8);
    }
    offsets->addStretch(1);
    layout->addLayout(offsets);

    auto* scaleRow = new QHBoxLayout;
    auto* scaleLabel = new QLabel(QStringLiteral("&Scale factor:"), this);
    scaleLabel->setBuddy(scale_);
    scaleRow->addWidget(scaleLabel);
    scaleRow->addWidget(scale_);
    scaleRow->addStretch(1);
    layout->addSpacing(4);
    layout->addLayout(scaleRow);
    layout->addSpacing(8);
    layout->addStretch(1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // As the default button, OK also answers the Enter key in a text field, so Enter goes through
    // the acceptor too.
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &ImportOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ImportOptionsDialog::reject);
    outer->addWidget(buttons);
}

// Builds a new form from the widgets alone. The preview is not among them, so the result leaves
// that member at its default.
ImportOptionsForm ImportOptionsDialog::Form() const {
    ImportOptionsForm form;
    form.replaceInstances = replaceInstances_->isChecked();
    form.replaceMeshes = replaceMeshes_->isChecked();
    form.useStoredScale = useStoredScale_->isChecked();
    form.saveScale = saveScale_->isChecked();
    form.resizeTextures = resizeTextures_->isChecked();
    form.xOffset = TextToBytes(xOffset_->text());
    form.yOffset = TextToBytes(yOffset_->text());
    form.zOffset = TextToBytes(zOffset_->text());
    form.scale = TextToBytes(scale_->text());
    return form;
}

void ImportOptionsDialog::accept() {
    ImportOptionsForm form = Form();
    // A refusal leaves the dialog open with the user's entries intact, ready to be corrected. An
    // empty acceptor counts as agreement.
    if (accept_ && !accept_(form))
        return;
    // Stored before the base call, which ends exec(), so the caller finds the new form in
    // Confirmed() as soon as exec() returns.
    confirmed_ = form;
    QDialog::accept();
}

} // namespace ardunel
