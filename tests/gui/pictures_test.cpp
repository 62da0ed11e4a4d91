#include "actions/action_loop.h"
#include "actions/context.h"
#include "gui/import_options_dialog.h"
#include "gui/message_window.h"
#include "gui/model_preview_view.h"
#include "gui/qt_user_interface.h"
#include "gui/texture_pages_view.h"
#include "import/model_preview.h"
#include "support/temp_dir.h"
#include "support/text_model.h"
#include "support/texture_level.h"

#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPixmap>
#include <QTabWidget>
#include <QTest>

namespace ardunel {
namespace {

constexpr uint32_t kBlock = 0x20000;

PidEntry Entry(uint32_t offset, uint32_t side, TextureId id) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = entry.height = side;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = 0;
    entry.id = id;
    return entry;
}

// A level of `blocks` blocks of pages (two pages each): a 32 x 32 texture on page 0 and an
// 8 x 8 one on page 2.
std::unique_ptr<test::TextureLevel> PagesLevel(uint32_t blocks) {
    test::TextureLevel::Options options;
    PidPalette palette;
    palette.count = 256;
    for (uint32_t i = 0; i < 1024; ++i)
        palette.colours.push_back(static_cast<uint8_t>(i * 7));
    options.directory.palettes = {palette};
    options.directory.entries = {Entry(0, 32, 11), Entry(kBlock + 128, 8, 12)};
    options.swpSize = size_t{blocks} * kBlock;
    options.withSpz = false;
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("Floor", {}));
    return std::make_unique<test::TextureLevel>(std::move(meshes), options);
}

// Pixels in the rectangle that are not the picture's background.
int PaintedPixels(const QImage& image, const QRect& area) {
    const QRgb background = image.pixel(area.bottomRight());
    int painted = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            painted += image.pixel(x, y) != background;
    return painted;
}

} // namespace

class PicturesTest : public QObject {
    Q_OBJECT

private slots:
    // Verify through the real action and window: the pages tab stays disabled until the action
    // has finished with the level, then lists each page with its fill.
    void verifyOffersTheLevelsPagesInTheirTab() {
        auto level = PagesLevel(2);
        QtUserInterface ui;
        AppContext ctx(ui);
        ui.OpenMessageWindow();
        ctx.log.SetWindowOpen(true);
        MessageWindow* window = ui.CurrentMessageWindow();
        QTabWidget& tabs = window->Tabs();
        QCOMPARE(tabs.count(), 2);
        QCOMPARE(tabs.tabText(0), QStringLiteral("Messages"));
        QCOMPARE(tabs.tabText(1), QStringLiteral("Texture pages"));
        QVERIFY(!tabs.isTabEnabled(1));

        StandardActions().verifyLevel(ctx, level->Files());
        QVERIFY(tabs.isTabEnabled(1));
        QCOMPARE(tabs.currentIndex(), 0);
        TexturePagesView& pages = window->TexturePages();
        QCOMPARE(pages.PageCount(), 4);
        QAbstractItemModel& rows = *pages.Thumbnails().model();
        QCOMPARE(rows.rowCount(), 4);
        QCOMPARE(rows.index(1, 0).data().toString(), QStringLiteral("Page 1\n0.0% full"));
        QCOMPARE(rows.index(2, 0).data().toString(), QStringLiteral("Page 2\n0.1% full"));
        const QPixmap thumbnail = rows.index(0, 0).data(Qt::DecorationRole).value<QPixmap>();
        QCOMPARE(thumbnail.size(), QSize(128, 128));
        // The first page is shown large at once.
        QCOMPARE(pages.PageCaption().text(),
                 QStringLiteral("Page 0: 1024 bytes used, 64512 free, 1.6% full"));
        QCOMPARE(pages.LargePage().pixmap().size(), QSize(256, 256));
        pages.Thumbnails().setCurrentIndex(rows.index(3, 0));
        QVERIFY(pages.PageCaption().text().startsWith(QStringLiteral("Page 3: 0 bytes used")));
        ui.CloseMessageWindow();
    }

    // Pages that cannot be shown give a line saying why, and no pictures.
    void unusablePagesGiveALineInstead_data() {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("says");
        QTest::newRow("damaged directory") << "pid"
                                           << "The texture directory \"";
        QTest::newRow("pages missing") << "no swp"
                                       << "cannot be read.";
        QTest::newRow("no pages beside the level") << "swp path"
                                                   << "has no texture pages";
    }
    void unusablePagesGiveALineInstead() {
        QFETCH(QString, damage);
        QFETCH(QString, says);
        auto level = PagesLevel(2);
        LevelFiles files = level->Files();
        if (damage == "pid")
            level->Dir().Write("level-130.pid", std::string(40, 'x'));
        else if (damage == "no swp")
            files.swpPath = level->Dir().File("missing-130.swp");
        else
            files.swpPath.clear();

        MessageWindow window(MessageWindow::Hooks{});
        window.ShowTexturePages(files.pidPath, files.swpPath);
        QVERIFY(window.Tabs().isTabEnabled(1));
        TexturePagesView& pages = window.TexturePages();
        QCOMPARE(pages.PageCount(), 0);
        QVERIFY2(pages.Summary().text().contains(says), qPrintable(pages.Summary().text()));
        QVERIFY(!pages.Thumbnails().isVisibleTo(&pages));
        QCOMPARE(pages.PagesDrawn(), 0);
    }

    // Pages shorter than the directory says are shown as far as they go; the summary says that
    // an entry cannot be drawn whole.
    void pagesCutShortAreShownAsFarAsTheyGo() {
        auto level = PagesLevel(2);
        level->Dir().Write("level-130.swp", std::vector<uint8_t>(kBlock, 0));
        MessageWindow window(MessageWindow::Hooks{});
        window.ShowTexturePages(level->Files().pidPath, level->Files().swpPath);
        TexturePagesView& pages = window.TexturePages();
        QCOMPARE(pages.PageCount(), 2);
        QVERIFY2(pages.Summary().text().contains(
                     QStringLiteral("1 texture entry cannot be drawn whole")),
                 qPrintable(pages.Summary().text()));
    }

    // Hundreds of pages must not all be drawn when the tab opens: only those in view are.
    void onlyPagesInViewAreDrawn() {
        auto level = PagesLevel(32);
        TexturePagesView pages;
        pages.resize(420, 320);
        QVERIFY(pages.ShowLevel(level->Files().pidPath, level->Files().swpPath));
        QCOMPARE(pages.PageCount(), 64);
        pages.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pages));
        QTest::qWait(50);
        // The large first page, and at least one thumbnail.
        QVERIFY2(pages.PagesDrawn() > 1, qPrintable(QString::number(pages.PagesDrawn())));
        QVERIFY2(pages.PagesDrawn() < 20, qPrintable(QString::number(pages.PagesDrawn())));
    }

    // The preview beside the import options: a model's triangles drawn from above and from the
    // side, or "No preview" for a model that cannot be read.
    void importOptionsShowTheModel_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("triangles");
        QTest::addColumn<QString>("caption");
        QTest::newRow("tetrahedron")
            << "tetra.tpm" << QByteArray::fromStdString(test::TetrahedronTpm("Tetra")) << 4
            << "tetra.tpm: 1 mesh, 4 triangles";
        QTest::newRow("damaged model") << "bad.3ds" << QByteArray(64, 'x') << 0 << "bad.3ds";
    }
    void importOptionsShowTheModel() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, triangles);
        QFETCH(QString, caption);
        test::TempDir dir;
        ImportOptionsForm form;
        form.preview = BuildModelPreview(dir.Write(file.toStdString(), content.toStdString()));
        ImportOptionsDialog dialog(form, nullptr, nullptr);
        ModelPreviewView* preview = dialog.Preview();
        QVERIFY(preview != nullptr);
        QCOMPARE(preview->TriangleCount(), triangles);
        QCOMPARE(preview->Caption().text(), caption);
        QCOMPARE(preview->NoPreview().isVisibleTo(preview), triangles == 0);
        QCOMPARE(preview->Picture().isVisibleTo(preview), triangles > 0);
        QCOMPARE(preview->NoPreview().text(), QStringLiteral("No preview"));
        if (triangles == 0)
            return;
        // Each half holds a view; below its label, some pixels are the model's.
        const QImage image = preview->Picture().grab().toImage();
        const int half = image.height() / 2;
        QVERIFY(PaintedPixels(image, QRect(0, 24, image.width(), half - 28)) > 100);
        QVERIFY(PaintedPixels(image, QRect(0, half + 24, image.width(), half - 28)) > 100);
    }

    void importOptionsWithoutAModelHaveNoPreview() {
        ImportOptionsDialog dialog(ImportOptionsForm{}, nullptr, nullptr);
        QVERIFY(dialog.Preview() == nullptr);
    }
};

} // namespace ardunel

int RunPicturesTests(int argc, char** argv) {
    ardunel::PicturesTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "pictures_test.moc"
