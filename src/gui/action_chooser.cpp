/*
 * Shows the action menu as a modal dialog whose result code is the id of the chosen action. The
 * entry table drives both the button grid and ActionName. A button click, or a rejection by way of
 * reject(), ends in done(), which runs the onEnd hook before QDialog closes the window. Drag and
 * drop runs beside this: a dropped scene updates the level label and is passed to the levelDropped
 * hook, and the dialog stays open.
 */
#include "gui/action_chooser.h"

#include "ui/user_interface.h"

#include <QButtonGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QMimeData>
#include <QPushButton>

namespace ardunel {

namespace {

struct ChooserEntry {
    int id;
    const char* button;
    const char* explanation;
};

// The order here is the order of the rows. An "&" marks the letter after it as the button's
// mnemonic; ActionName strips it.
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

// The one local scene file a drag carries, or empty.
QString DraggedScene(const QMimeData* data) {
    // Several files at once are refused, since only one level can be next. The suffix is what
    // follows the last dot, so "a.b.SCN" passes; whether the file exists is not checked.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1)
        return {};
    const QUrl& url = data->urls().front();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    if (QFileInfo(path).suffix().compare(QLatin1String("scn"), Qt::CaseInsensitive) != 0)
        return {};
    return path;
}

} // namespace

// An id without a table entry gives an empty string; that includes Exit, whose button is made
// apart from the table.
QString ActionName(int id) {
    for (const ChooserEntry& entry : kEntries) {
        if (entry.id == id)
            return QString::fromLatin1(entry.button).remove(QLatin1Char('&'));
    }
    return {};
}

ActionChooser::ActionChooser(Hooks hooks)
    : buttons_(new QButtonGroup(this)), nextLevel_(new QLabel(this)), hooks_(std::move(hooks)) {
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
    // With six entries in rows 0 to 5, the line takes row 6, Exit row 7 and the level label row 8.
    grid->addWidget(line, row++, 0, 1, 2);
    auto* exitButton = new QPushButton(QStringLiteral("E&xit"), this);
    buttons_->addButton(exitButton, kActionExit);
    grid->addWidget(exitButton, row, 0);
    // Plain text keeps QLabel from interpreting a file name that looks like markup.
    nextLevel_->setTextFormat(Qt::PlainText);
    nextLevel_->setFixedWidth(kExplanationWidth);
    nextLevel_->setVisible(false);
    grid->addWidget(nextLevel_, row + 1, 0, 1, 2);
    setAcceptDrops(true);

    connect(buttons_, &QButtonGroup::idClicked, this, [this](int id) { done(id); });
    // The entry for kActionImportModel must stay in the table: button() returns null for an id the
    // group does not hold.
    buttons_->button(kActionImportModel)->setFocus();
}

void ActionChooser::ShowNextLevel(const QString& scenePath) {
    const QString name = QFileInfo(scenePath).fileName();
    nextLevel_->setText(QStringLiteral("Level: ") + name);
    nextLevel_->setToolTip(scenePath);
    nextLevel_->setVisible(!scenePath.isEmpty());
    // The dialog has a fixed size; it grows to the label's line only when the layout says so.
    if (layout() != nullptr)
        layout()->activate();
}

// Qt delivers the drop only if the drag was accepted on entry, so both handlers apply the same
// test.
void ActionChooser::dragEnterEvent(QDragEnterEvent* event) {
    if (!DraggedScene(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void ActionChooser::dropEvent(QDropEvent* event) {
    const QString scene = DraggedScene(event->mimeData());
    if (scene.isEmpty())
        return;
    event->acceptProposedAction();
    ShowNextLevel(scene);
    if (hooks_.levelDropped)
        hooks_.levelDropped(scene);
}

// The hook has to run before QDialog::done, which hides the dialog. The visibility test skips it
// when the dialog is not on screen, for example when done() is called again after closing.
void ActionChooser::done(int result) {
    if (hooks_.onEnd && isVisible())
        hooks_.onEnd(*this);
    QDialog::done(result);
}

// QDialog routes Escape and the title bar's close here. Its own reject() would end with the code
// Rejected (0) instead of the Exit action's id.
void ActionChooser::reject() {
    done(kActionExit);
}

} // namespace ardunel
