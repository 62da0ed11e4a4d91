#pragma once

#include "ui/user_interface.h"

#include <QDialog>

class QCheckBox;
class QLineEdit;

namespace ardunel {

class ModelPreviewView;

// The modal "Import Options" dialog. It shows a form, and OK hands the edited form to the
// acceptor, which checks the numbers (and tells the user what is wrong itself); the dialog closes
// only when the acceptor agrees. Cancel and Escape close it without a result. It has no close box
// in its title bar, so that the user answers with one of the two buttons. When the form carries
// a preview of the model, it is shown beside the options.
class ImportOptionsDialog : public QDialog {
public:
    ImportOptionsDialog(const ImportOptionsForm& form, ImportOptionsAcceptor accept,
                        QWidget* owner);

    // The form as the widgets show it now.
    ImportOptionsForm Form() const;

    // The form that OK confirmed; the initial one until then.
    const ImportOptionsForm& Confirmed() const { return confirmed_; }

    QCheckBox& ReplaceInstances() { return *replaceInstances_; }
    QCheckBox& ReplaceMeshes() { return *replaceMeshes_; }
    QCheckBox& UseStoredScale() { return *useStoredScale_; }
    QCheckBox& SaveScale() { return *saveScale_; }
    QCheckBox& ResizeTextures() { return *resizeTextures_; }
    QLineEdit& XOffset() { return *xOffset_; }
    QLineEdit& YOffset() { return *yOffset_; }
    QLineEdit& ZOffset() { return *zOffset_; }
    QLineEdit& Scale() { return *scale_; }
    // The model's preview; null when the form carries none.
    ModelPreviewView* Preview() { return preview_; }

    void accept() override;

private:
    ImportOptionsForm confirmed_;
    ImportOptionsAcceptor accept_;
    QCheckBox* replaceInstances_;
    QCheckBox* replaceMeshes_;
    QCheckBox* useStoredScale_;
    QCheckBox* saveScale_;
    QCheckBox* resizeTextures_;
    QLineEdit* xOffset_;
    QLineEdit* yOffset_;
    QLineEdit* zOffset_;
    QLineEdit* scale_;
    ModelPreviewView* preview_ = nullptr;
};

} // namespace ardunel
