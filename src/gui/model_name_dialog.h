#pragma once

#include <QDialog>

class QLineEdit;

namespace ardunel {

// The modal "Ardunel" dialog that asks for the name of the model to extract. It has only an OK
// button: Escape and the title bar cannot end it. An empty field means "the same model as last
// time", whose name the field shows greyed.
class ModelNameDialog : public QDialog {
public:
    ModelNameDialog(const QString& previousName, QWidget* owner);

    QLineEdit& NameField() { return *name_; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QLineEdit* name_;
};

} // namespace ardunel
