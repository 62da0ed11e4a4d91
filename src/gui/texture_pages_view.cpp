/*
 * Shows the texture pages of a level as a list of thumbnails beside the selected page at full
 * size. ShowLevel reads the directory, opens the page file, lays the pages out and hands the whole
 * to a list model, which owns it from then on. The list asks the model for pictures as rows come
 * into view, while a change of current row leads to ShowPage, which draws the page again at its
 * own size. When a step of loading fails, ShowProblem empties the model and leaves only a line of
 * text.
 */
#include "gui/texture_pages_view.h"

#include "formats/textures/pid_reader.h"
#include "formats/textures/texture_page_picture.h"
#include "gui/qt_text.h"

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QScrollArea>
#include <QSplitter>
#include <QVBoxLayout>
#include <optional>

namespace ardunel {

namespace {

constexpr int kThumbnailSide = 128;
// Enough thumbnails to scroll back and forth over a few screens without drawing them again.
constexpr int kKeptThumbnails = 512;

// Gives 0 rather than dividing by zero when there is no room; 1 of 8 bytes gives 12.5, which
// Percent prints as "12.5%".
double FillPercent(int64_t used, int64_t room) {
    return room > 0 ? 100.0 * static_cast<double>(used) / static_cast<double>(room) : 0.0;
}

QString Percent(double value) {
    return QString::number(value, 'f', 1) + QLatin1Char('%');
}

QString Quoted(const std::string& path) {
    return QLatin1Char('"') + TextFromBytes(path) + QLatin1Char('"');
}

} // namespace

// What the pictures of one level need, kept on the heap so that passing the owning pointer to the
// model leaves the addresses unchanged. The painter comes last in the struct and is therefore
// destroyed first, before the members it refers to.
struct TexturePagesView::Level {
    PidDirectory directory;
    SwpFile pages;
    TexturePagesLayout layout;
    // Refers to the three above, so the level never moves once it has one.
    std::optional<TexturePagePainter> painter;
};

// The pages as rows of a list; a row's picture is drawn when the list first asks for it.
class TexturePagesView::PageModel : public QAbstractListModel {
public:
    explicit PageModel(QObject* parent) : QAbstractListModel(parent) {
        thumbnails_.setMaxCost(kKeptThumbnails);
    }

    // Takes ownership of the level, or empties the list when given null. Thumbnails are cached by
    // page number alone, so they must go with the old level or its pictures would appear under the
    // new one's rows.
    void SetLevel(std::unique_ptr<Level> level) {
        beginResetModel();
        thumbnails_.clear();
        level_ = std::move(level);
        endResetModel();
    }

    const Level* LevelShown() const { return level_.get(); }
    int Drawn() const { return drawn_; }

    // A flat list: rows have no children, so a valid parent gives 0.
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() || !level_ ? 0 : static_cast<int>(level_->layout.pageCount);
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!level_ || !index.isValid() || index.row() >= rowCount({}))
            return {};
        const int page = index.row();
        switch (role) {
        case Qt::DisplayRole:
            return QStringLiteral("Page %1\n%2 full").arg(page).arg(Percent(Fill(page)));
        case Qt::DecorationRole:
            return Thumbnail(page);
        case Qt::ToolTipRole:
            return Caption(page);
        default:
            return {};
        }
    }

    // Needs a level and a page within its layout, as do Caption and Picture; data() and ShowPage
    // check both before calling.
    double Fill(int page) const {
        return FillPercent(level_->layout.usedBytes[static_cast<size_t>(page)], kPageBytes);
    }

    QString Caption(int page) const {
        const int64_t used = level_->layout.usedBytes[static_cast<size_t>(page)];
        return QStringLiteral("Page %1: %2 bytes used, %3 free, %4 full")
            .arg(page)
            .arg(used)
            .arg(kPageBytes - used)
            .arg(Percent(Fill(page)));
    }

    // The page at its own size; a null image when its bytes cannot be read.
    QImage Picture(int page) const {
        // Counted before the outcome is known, so a page that cannot be read counts too.
        ++drawn_;
        const RgbaImage* drawn = level_->painter->Draw(page);
        if (drawn == nullptr)
            return {};
        // This QImage constructor only borrows the pixels; copy() gives the result its own, so it
        // does not depend on how long the painter's image lasts.
        return QImage(drawn->rgba.data(), drawn->width, drawn->height, drawn->width * 4,
                      QImage::Format_RGBA8888)
            .copy();
    }

private:
    QPixmap Thumbnail(int page) const {
        if (const QPixmap* kept = thumbnails_.object(page))
            return *kept;
        const QImage picture = Picture(page);
        QPixmap thumbnail(kThumbnailSide, kThumbnailSide);
        // An unreadable page becomes a grey square that is cached like a picture, so it is not
        // tried again while the cache keeps it.
        if (picture.isNull())
            thumbnail.fill(Qt::darkGray);
        else
            thumbnail = QPixmap::fromImage(picture.scaled(
                kThumbnailSide, kThumbnailSide, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The cache owns the pointer and may delete it when room runs out, hence a separate copy.
        // An entry costs 1 by default, so the maximum cost is a number of thumbnails.
        thumbnails_.insert(page, new QPixmap(thumbnail));
        return thumbnail;
    }

    std::unique_ptr<Level> level_;
    // Changed from const methods, because data() is const and pictures are drawn on demand inside
    // it.
    mutable QCache<int, QPixmap> thumbnails_;
    mutable int drawn_ = 0;
};

// The splitter has to exist before the list that takes it as parent, which the order of the
// members in the class ensures. The two labels made without a parent get one when their layout is
// placed on a widget.
TexturePagesView::TexturePagesView(QWidget* parent)
    : QWidget(parent), model_(new PageModel(this)), summary_(new QLabel(this)),
      panes_(new QSplitter(Qt::Horizontal, this)), thumbnails_(new QListView(panes_)),
      largePage_(new QLabel), pageCaption_(new QLabel) {
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    thumbnails_->setViewMode(QListView::IconMode);
    thumbnails_->setResizeMode(QListView::Adjust);
    thumbnails_->setMovement(QListView::Static);
    thumbnails_->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    // A cell is 152 by 176 pixels, which leaves space below the picture for the two lines of text.
    thumbnails_->setGridSize(QSize(kThumbnailSide + 24, kThumbnailSide + 48));
    thumbnails_->setSpacing(4);
    thumbnails_->setWordWrap(true);
    // Only with sizes taken from one row does the list leave unseen rows undrawn.
    thumbnails_->setUniformItemSizes(true);
    thumbnails_->setSelectionMode(QAbstractItemView::SingleSelection);
    thumbnails_->setModel(model_);
    // Must follow setModel(), which gives the list a new selection model. With no current item the
    // row is -1, and ShowPage then clears the large view.
    connect(thumbnails_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { ShowPage(current.row()); });

    largePage_->setAlignment(Qt::AlignCenter);
    auto* large = new QWidget;
    auto* largeLayout = new QVBoxLayout(large);
    largeLayout->addWidget(pageCaption_);
    largeLayout->addWidget(largePage_, 1);
    auto* scroller = new QScrollArea(panes_);
    scroller->setWidget(large);
    scroller->setWidgetResizable(true);
    panes_->addWidget(thumbnails_);
    panes_->addWidget(scroller);
    // Half the width each: the list alone would take nearly all of it.
    panes_->setSizes({1000, 1000});
    panes_->setChildrenCollapsible(false);
    panes_->setVisible(false);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(panes_, 1);
}

TexturePagesView::~TexturePagesView() = default;

int TexturePagesView::PageCount() const {
    return model_->rowCount({});
}

int TexturePagesView::PagesDrawn() const {
    return model_->Drawn();
}

// A model reset clears the current item without signalling it, so ShowPage is not called and the
// large page and caption are cleared here.
void TexturePagesView::ShowProblem(const QString& text) {
    model_->SetLevel(nullptr);
    largePage_->clear();
    pageCaption_->clear();
    panes_->setVisible(false);
    summary_->setText(text);
}

// Builds the new level aside while the model still holds the earlier one. Each failure goes
// through ShowProblem, which drops that earlier level as well, so a false return leaves no pages
// listed.
bool TexturePagesView::ShowLevel(const std::string& pidPath, const std::string& swpPath) {
    if (swpPath.empty()) {
        ShowProblem(QStringLiteral("The level has no texture pages (-130.swp) beside it."));
        return false;
    }
    auto level = std::make_unique<Level>();
    if (!ReadPid(level->directory, pidPath)) {
        ShowProblem(QStringLiteral("The texture directory %1 cannot be read: it is missing, or it "
                                   "ends before the palettes and entries its header announces.")
                        .arg(Quoted(pidPath)));
        return false;
    }
    std::optional<uint64_t> size;
    // The size is asked for only once the file is open. The test is whether a size was obtained,
    // not its value, so a file of 0 bytes passes here.
    if (!level->pages.Open(swpPath) || !(size = level->pages.Size())) {
        ShowProblem(QStringLiteral("The texture pages %1 cannot be read.").arg(Quoted(swpPath)));
        return false;
    }
    TexturePagesResult laidOut = LayOutTexturePages(level->directory, *size);
    if (!laidOut.layout) {
        ShowProblem(QStringLiteral("The texture directory %1 is damaged: %2.")
                        .arg(Quoted(pidPath))
                        .arg(TextFromBytes(laidOut.detail)));
        return false;
    }
    if (laidOut.layout->pageCount == 0) {
        ShowProblem(QStringLiteral("The texture pages %1 are empty.").arg(Quoted(swpPath)));
        return false;
    }
    level->layout = std::move(*laidOut.layout);
    // The painter is made only after the layout has reached its final place in the level, since it
    // refers to the level's own members and not to the local result.
    level->painter.emplace(level->directory, level->layout, level->pages);
    const TexturePagesLayout& layout = level->layout;
    const int64_t room = layout.pageCount * kPageBytes;
    summary_->setText(QStringLiteral("%1 pages, %2 full: %3 bytes used, %4 free. Free space shows "
                                     "as a grey checkerboard; placed textures have a magenta "
                                     "outline.")
                          .arg(layout.pageCount)
                          .arg(Percent(FillPercent(layout.UsedTotal(), room)))
                          .arg(layout.UsedTotal())
                          .arg(layout.FreeTotal()));
    // Damaged entries do not stop the level from being shown; the summary only gains a sentence
    // with their number.
    if (!layout.damaged.empty())
        summary_->setText(summary_->text() +
                          (layout.damaged.size() == 1
                               ? QStringLiteral(" 1 texture entry cannot be drawn whole")
                               : QStringLiteral(" %1 texture entries cannot be drawn whole")
                                     .arg(layout.damaged.size())) +
                          QStringLiteral("; what exists of one that runs past the end of the "
                                         "pages has a red outline."));
    // The model needs the level before a row can be made current, and `level` is null after this
    // line.
    model_->SetLevel(std::move(level));
    panes_->setVisible(true);
    // The reset left no current item, so choosing row 0 counts as a change and brings up the first
    // page, even if the earlier level was also showing its first.
    thumbnails_->setCurrentIndex(model_->index(0));
    return true;
}

void TexturePagesView::ShowPage(int page) {
    if (model_->LevelShown() == nullptr || page < 0 || page >= PageCount()) {
        largePage_->clear();
        pageCaption_->clear();
        return;
    }
    // The caption comes from the layout and not from the pixels, so it stays correct when the
    // picture below cannot be read.
    pageCaption_->setText(model_->Caption(page));
    // Drawn anew on each selection, as the cache holds only reduced pictures; PagesDrawn therefore
    // rises even for a page whose thumbnail is kept.
    const QImage picture = model_->Picture(page);
    if (picture.isNull()) {
        largePage_->setText(QStringLiteral("This page cannot be read."));
        return;
    }
    largePage_->setPixmap(QPixmap::fromImage(picture));
}

} // namespace ardunel
