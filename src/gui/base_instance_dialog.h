#pragma once

#include <QDialog>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace ardunel {

// The modal "Ardunel" dialog that asks which model to extract: the level's base instances in a
// list, a field above it that keeps only the names containing its text (in any letter case),
// OK and Cancel. The name chosen last time starts selected; a double-click chooses a name.
class BaseInstanceDialog : public QDialog {
public:
    BaseInstanceDialog(const QStringList& names, const QString& previous, QWidget* owner);

    // The row of `names` chosen, or -1 while none is.
    int ChosenRow() const;

    QLineEdit& Filter() { return *filter_; }
    QListWidget& List() { return *list_; }
    QPushButton& OkButton() { return *ok_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyFilter(const QString& text);
    void SelectFirstShown();

    QLineEdit* filter_;
    QListWidget* list_;
    QPushButton* ok_;
};

} // namespace ardunel
