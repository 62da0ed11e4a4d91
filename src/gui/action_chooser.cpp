#include "gui/action_chooser.h"

#include "platform/user_interface.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace ardunel {

namespace {

struct ChooserEntry {
    int id;
    const char* button;
    const char* explanation;
};

constexpr ChooserEntry kEntries[] = {
    {kActionImportModel, "Import &Model", "Import a single model file (.3ds;.grf)"},
    {kActionImportDirectory, "Import &Directory",
     "Import all model files in a directory (*.3ds;*.grf)"},
    {kActionUpdateSwp, "Update &SWP",
     "Given scene files (SCN/GRF), add new textures to existing PID/SWP."},
    {kActionVerifyLevel, "&Verify Level",
     "Perform basic level verification, warning of things known to cause problems in Kestrune."},
    {kActionExtractModel, "Extract Model",
     "[Experimental] Extract model and sub-objects as a .GRF file which Ardunel can load"},
    {kActionRestoreBackup, "&Restore Backup",
     "Put a level's files back as they were before one of its saves, from its backup."},
};

constexpr int kExplanationWidth = 380;

} // namespace

ActionChooser::ActionChooser(std::function<void(const QWidget&)> onEnd)
    : buttons_(new QButtonGroup(this)), onEnd_(std::move(onEnd)) {
    setWindowTitle(QStringLiteral("Ardunel - Select Action"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    int row = 0;
    for (const ChooserEntry& entry : kEntries) {
        auto* button = new QPushButton(QString::fromLatin1(entry.button), this);
        auto* explanation = new QLabel(QString::fromLatin1(entry.explanation), this);
        explanation->setWordWrap(true);
        explanation->setFixedWidth(kExplanationWidth);
        buttons_->addButton(button, entry.id);
        grid->addWidget(button, row, 0);
        grid->addWidget(explanation, row, 1);
        ++row;
    }

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    grid->addWidget(line, row++, 0, 1, 2);
    auto* exitButton = new QPushButton(QStringLiteral("E&xit"), this);
    buttons_->addButton(exitButton, kActionExit);
    grid->addWidget(exitButton, row, 0);

    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) { done(id); });
    buttons_->button(kActionImportModel)->setFocus();
}

void ActionChooser::done(int result) {
    if (onEnd_ && isVisible())
        onEnd_(*this);
    QDialog::done(result);
}

void ActionChooser::reject() {
    done(kActionExit);
}

} // namespace ardunel
