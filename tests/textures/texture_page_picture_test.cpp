/*
 * Checks how the texture pages of a level are laid out and drawn as pictures, and how those
 * pictures are encoded as PNG. A directory of entries and the length of the pages go into
 * LayOutTexturePages; its layout then goes with the opened pages into DrawTexturePage, so a layout
 * must exist before a page can be drawn. Pictures are compared with a reference drawn from the
 * same bytes in memory. Further tests cover damaged entries, overfull directories and pages cut
 * short after the layout was made.
 */
#include "actions/context.h"
#include "actions/environments.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_page_picture.h"
#include "support/page_reference.h"
#include "support/temp_dir.h"
#include "support/texture_level.h"
#include "support/texture_pages_fixture.h"
#include "textures/texture_add.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::Entry;
using test::kBlock;
using test::MixedDirectory;
using test::Palette;

// The same patterned pages in memory, for the expected values, and on disk, for SwpFile. A test
// that changes one of the two must change the other as well.
struct PagesOnDisk {
    test::TempDir dir;
    std::string path;
    std::vector<uint8_t> bytes;

    explicit PagesOnDisk(size_t size) : bytes(test::PatternPages(size)) {
        path = dir.Write("level-130.swp", bytes);
    }
};

// Draws each page with and without outlines and compares it with the reference. The bytes in `swp`
// must equal the file at `swpPath`, because the reference reads the first and the drawing reads
// the second.
void ExpectEveryPageAsReference(const PidDirectory& directory, const std::vector<uint8_t>& swp,
                                const std::string& swpPath) {
    TexturePagesResult laidOut = LayOutTexturePages(directory, swp.size());
    ASSERT_TRUE(laidOut.layout) << laidOut.detail;
    const TexturePagesLayout& layout = *laidOut.layout;
    // A block holds two pages and a partial block counts as a whole one: two and a half blocks
    // round up to 3 and give 6 pages.
    ASSERT_EQ(layout.pageCount, static_cast<int64_t>((swp.size() + kBlock - 1) / kBlock * 2));
    SwpFile pages;
    ASSERT_TRUE(pages.Open(swpPath));
    for (bool outline : {true, false})
        for (int64_t page = 0; page < layout.pageCount; ++page) {
            SCOPED_TRACE("page " + std::to_string(page) + (outline ? " outlined" : ""));
            std::optional<RgbaImage> drawn =
                DrawTexturePage(directory, layout, pages, page, outline);
            ASSERT_TRUE(drawn);
            RgbaImage expected = test::PageReference::Draw(directory, swp, page, outline, kFreeDark,
                                                           kFreeLight, kOutlineColour);
            // FirstDifference gives -1 when the two images are equal.
            EXPECT_EQ(test::FirstDifference(*drawn, expected), -1);
        }
}

TEST(TexturePagePicture, DrawsEveryKindOfEntryAsThePagesHoldIt) {
    PidDirectory directory = MixedDirectory();
    // The half block at the end makes the last two pages exist only in part, so drawing past the
    // end of the file is covered too.
    PagesOnDisk swp(2 * kBlock + kBlock / 2);
    ExpectEveryPageAsReference(directory, swp.bytes, swp.path);
}

// A level whose textures the texture save placed, mip levels and packing record included.
TEST(TexturePagePicture, DrawsTheTexturesASaveAddedAsThePagesHoldThem) {
    std::vector<std::unique_ptr<Mesh>> meshes;
    meshes.push_back(test::TexturedMesh("a", {{"big.bmp", "", ""}, {"small.bmp", "", ""}}));
    test::TextureLevel::Options options;
    options.directory.primarySize = 0x400000;
    // The level's own data takes the whole first block, so the saved textures have to go behind
    // it.
    options.directory.primaryUsed = kBlock;
    options.swpSize = kBlock;
    options.withSpz = false;
    test::TextureLevel level(std::move(meshes), options);
    PendingTextures pending;
    pending[11].path = level.WriteBitmap("big.bmp", test::PatternBitmap(128, 64, 1));
    pending[12].path = level.WriteBitmap("small.bmp", test::PatternBitmap(16, 16, 2, 20));
    pending[13].path = level.WriteBitmap("flat.bmp", test::PatternBitmap(32, 32, 3));
    // One texture is without mip levels, so both kinds of entry end up in the pages.
    pending[13].mipmaps = false;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ASSERT_EQ(SaveLevelTextures(TextureEnvironmentOf(ctx), level.Files(), pending,
                                LevelSaveSetup{.backup = {.enabled = false}}),
              TextureSaveResult::Saved);

    // The directory is read back from the file, so the pictures are checked against what the save
    // wrote and not against anything kept in memory.
    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, level.Files().pidPath));
    ExpectEveryPageAsReference(directory, test::ReadFileBytes(level.Files().swpPath),
                               level.Files().swpPath);
}

// Counts the used bytes the slow way, with one flag for each byte of the pages. A byte under two
// overlapping entries sets its flag twice but is counted once, which a sum of width times height
// would get wrong.
TEST(TexturePagePicture, CountsEachCoveredByteOnceOnItsPage) {
    PidDirectory directory = MixedDirectory();
    const size_t size = 2 * kBlock + kBlock / 2;
    std::vector<bool> covered(size);
    for (const PidEntry& entry : directory.entries)
        if (!IsPackingRecord(entry))
            for (uint32_t r = 0; r < entry.height; ++r)
                for (uint32_t c = 0; c < entry.width; ++c)
                    covered[entry.swpOffset + r * entry.pitch + c] = true;
    std::vector<int64_t> expected(6, 0);
    // The page of a byte follows from its block and its column. Byte 300 of block 1 is in column
    // 300, at or beyond 256, so it belongs to the right page: 1 * 2 + 1 = 3.
    for (size_t at = 0; at < size; ++at)
        if (covered[at])
            ++expected[at / kBlock * 2 + (at % kBlock % 512 >= 256 ? 1 : 0)];

    TexturePagesResult laidOut = LayOutTexturePages(directory, size);
    ASSERT_TRUE(laidOut.layout) << laidOut.detail;
    EXPECT_EQ(laidOut.layout->usedBytes, expected);
    // The sum is six whole pages although the file ends in the middle of the third block, so the
    // part that does not exist counts as free.
    EXPECT_EQ(laidOut.layout->UsedTotal() + laidOut.layout->FreeTotal(), 6 * kPageBytes);
    // The packing record is no texture.
    EXPECT_EQ(laidOut.layout->entries.size(), directory.entries.size() - 1);
}

TEST(TexturePagePicture, PlacesRectanglesByTheirTopLeftCorner) {
    PidDirectory directory = MixedDirectory();
    TexturePagesResult laidOut = LayOutTexturePages(directory, 3 * kBlock);
    ASSERT_TRUE(laidOut.layout);
    // Pages are numbered two to a block, the left one first, so page 4 is the left page of the
    // third block. x and y count from the top left of the picture.
    struct Expected {
        int64_t page;
        int x;
        int y;
        bool rectangle;
    };
    // The first row of the pages is the pictures' last.
    const Expected expected[] = {{0, 8, 224, true},  {1, 64, 208, true},   {2, 40, 40, true},
                                 {2, 0, 155, false}, {2, 240, 255, false}, {4, 0, 245, true},
                                 {0, 16, 240, true}};
    const auto& entries = laidOut.layout->entries;
    // The loop below indexes both lists by the same number, so it must not start when their
    // lengths differ.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE("entry " + std::to_string(i));
        // The entry number is an index into the directory, and the packing record left out comes
        // last there, so both lists run in step.
        EXPECT_EQ(entries[i].entry, i);
        EXPECT_EQ(entries[i].page, expected[i].page);
        EXPECT_EQ(entries[i].x, expected[i].x);
        EXPECT_EQ(entries[i].y, expected[i].y);
        EXPECT_EQ(entries[i].rectangle, expected[i].rectangle);
    }
}

// An entry that cannot be drawn whole is listed and the rest laid out: a damaged level is what
// the pictures are needed for.
TEST(TexturePagePicture, ListsEntriesItCannotDrawWholeAndLaysOutTheRest) {
    // bytesPast is the distance from the end of the pages to the end of the entry: offset +
    // (height - 1) * pitch + width - size. "starts past" has kBlock + 8 + 512 + 16 - kBlock = 536.
    // A bad shape gives 0.
    struct Case {
        const char* what;
        PidEntry entry;
        EntryDamage damage;
        int64_t bytesPast;
        bool placed; // its first byte lies in the pages
    };
    // The wide offset needs 64-bit arithmetic, since its last byte lies far beyond 32 bits. The
    // huge side would fit, as 100000 rows of one byte are fewer than the 131072 bytes of a block,
    // so it is refused for its shape and not for its end.
    const Case cases[] = {
        {"one byte past", Entry(kBlock - 15 * 512 - 15, 16, 16, 512, 0, 1), EntryDamage::PastEnd, 1,
         true},
        {"starts past", Entry(kBlock + 8, 16, 2, 512, 0, 1), EntryDamage::PastEnd, 512 + 24, false},
        {"wide offset", Entry(0xFFFFFF00u, 256, 256, 0xFFFFFFFFu, 0, 1), EntryDamage::PastEnd,
         0xFFFFFF00 + int64_t{255} * 0xFFFFFFFF + 256 - kBlock, false},
        {"no width", Entry(0, 0, 16, 512, 0, 1), EntryDamage::BadShape, 0, false},
        {"no height", Entry(0, 16, 0, 512, 0, 1), EntryDamage::BadShape, 0, false},
        {"pitch below width", Entry(0, 64, 4, 32, 0, 1), EntryDamage::BadShape, 0, false},
        {"huge side", Entry(0, 1, 100000, 1, 0, 1), EntryDamage::BadShape, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PidDirectory directory;
        directory.palettes = {Palette(256, 1)};
        // The sound entry comes first, so the damaged one is number 1 and must not disturb what
        // precedes it.
        directory.entries = {Entry(0, 8, 8, 512, 0, 2), c.entry};
        TexturePagesResult laidOut = LayOutTexturePages(directory, kBlock);
        ASSERT_TRUE(laidOut.layout) << laidOut.detail;
        const TexturePagesLayout& layout = *laidOut.layout;
        ASSERT_EQ(layout.damaged.size(), 1u);
        EXPECT_EQ(layout.damaged[0].entry, 1u);
        EXPECT_EQ(layout.damaged[0].damage, c.damage);
        EXPECT_EQ(layout.damaged[0].bytesPast, c.bytesPast);
        // A damaged entry whose first byte exists is in both lists, entries and damaged; one that
        // starts past the end or has a bad shape is in damaged alone.
        ASSERT_EQ(layout.entries.size(), c.placed ? 2u : 1u);
        EXPECT_FALSE(layout.entries[0].damaged);
        if (c.placed)
            EXPECT_TRUE(layout.entries[1].damaged);
        // The sound entry's bytes, and those of the damaged one that exist: 15 rows and 15 bytes.
        EXPECT_EQ(layout.UsedTotal(), 64 + (c.placed ? 15 * 16 + 15 : 0));
    }
}

// What exists of an entry that runs past the end is drawn and outlined in red, the missing
// byte left out of the outline's shape; the magenta outline is not drawn for it.
TEST(TexturePagePicture, OutlinesWhatExistsOfAnEntryPastTheEndInRed) {
    // Offset 240 * 512 + 496 is row 240, column 496, which is column 240 of the right page. Rows
    // are flipped in the picture, so the entry's top left corner there is (240, 256 - 240 - 16) =
    // (240, 0), and the missing byte is pixel (255, 0).
    PidDirectory directory;
    directory.palettes = {Palette(256, 1)};
    // The last 16 rows and columns of the right page; the pages end one byte before its end.
    directory.entries = {Entry(240 * 512 + 496, 16, 16, 512, 0, 1)};
    PagesOnDisk swp(kBlock - 1);
    TexturePagesResult laidOut = LayOutTexturePages(directory, swp.bytes.size());
    ASSERT_TRUE(laidOut.layout);
    SwpFile pages;
    ASSERT_TRUE(pages.Open(swp.path));
    // The red outline does not depend on the outline flag, so the same pixels are expected in both
    // rounds.
    for (bool outline : {true, false}) {
        SCOPED_TRACE(outline ? "outlined" : "without outlines");
        std::optional<RgbaImage> drawn =
            DrawTexturePage(directory, *laidOut.layout, pages, 1, outline);
        ASSERT_TRUE(drawn);
        auto at = [&](int x, int y) {
            const auto* p = &drawn->rgba[(static_cast<size_t>(y) * 256 + x) * 4];
            return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
        };
        // The picture's first row holds the entry's last row, whose last byte is missing.
        for (auto [x, y] :
             {std::pair{240, 15}, {240, 8}, {247, 15}, {255, 1}, {255, 15}, {240, 0}, {254, 0}})
            EXPECT_EQ(at(x, y), kDamagedColour) << x << ", " << y;
        // Pixels inside the outline keep their palette colour. (254, 1) touches the missing corner
        // only diagonally, so it does not belong to the outline.
        for (auto [x, y] : {std::pair{241, 14}, {254, 1}, {248, 8}}) {
            // Turns a picture position back into an offset in the pages: (241, 14) is row 241,
            // column 497, so 241 * 512 + 497 = 123889.
            const int64_t offset = (255 - y) * 512 + 256 + x;
            EXPECT_EQ(at(x, y), test::PageReference::Colour(directory, directory.entries[0],
                                                            swp.bytes[offset]))
                << x << ", " << y;
        }
        // The missing byte itself and the column just left of the entry stay free of red.
        EXPECT_NE(at(255, 0), kDamagedColour);
        EXPECT_NE(at(239, 8), kDamagedColour);
    }
}

// Entries piled on one another far beyond what the pages hold would take ages to draw.
TEST(TexturePagePicture, RefusesEntriesPiledFarBeyondThePagesRoom) {
    // An entry of 256 x 256 is half a block. Six of them come to three times the room of the pages
    // and are still accepted; nine come to four and a half times and are refused.
    PidDirectory directory;
    directory.entries.assign(5, Entry(0, 256, 256, 512, -1, 1));
    directory.entries.push_back(Entry(256, 256, 256, 512, -1, 1));
    EXPECT_TRUE(LayOutTexturePages(directory, kBlock).layout);
    directory.entries.assign(9, Entry(0, 256, 256, 512, -1, 1));
    TexturePagesResult laidOut = LayOutTexturePages(directory, kBlock);
    EXPECT_FALSE(laidOut.layout);
    EXPECT_EQ(laidOut.problem, TexturePagesProblem::DamagedDirectory);
}

TEST(TexturePagePicture, PagesCutShortAfterTheLayoutCannotBeDrawn) {
    PidDirectory directory = MixedDirectory();
    PagesOnDisk swp(3 * kBlock);
    TexturePagesResult laidOut = LayOutTexturePages(directory, swp.bytes.size());
    ASSERT_TRUE(laidOut.layout);
    // Leaves the first block whole and 100 bytes of the second, while the layout still speaks of
    // three blocks. Page 0 can be read, page 2 no longer has all its bytes, and page 6 is one past
    // the last page of the layout.
    swp.bytes.resize(kBlock + 100);
    swp.dir.Write("level-130.swp", swp.bytes);
    SwpFile pages;
    ASSERT_TRUE(pages.Open(swp.path));
    EXPECT_TRUE(DrawTexturePage(directory, *laidOut.layout, pages, 0));
    EXPECT_FALSE(DrawTexturePage(directory, *laidOut.layout, pages, 2));
    EXPECT_FALSE(DrawTexturePage(directory, *laidOut.layout, pages, 6));
}

// Makes an image that looks like noise but is the same on each run, since every byte is computed
// from its index and the seed.
RgbaImage Pattern(int width, int height, uint32_t seed) {
    RgbaImage image{width, height, {}};
    for (size_t i = 0; i < size_t(width) * size_t(height) * 4; ++i)
        image.rgba.push_back(static_cast<uint8_t>((i * 2654435761u + seed) >> 11));
    return image;
}

// One encoder makes the pictures of a run in turn; each must decode to its image alone, whatever
// came before it.
TEST(QuickPngEncoder, EachImageDecodesToItselfAfterOthers) {
    // An opaque image of a single colour, which compresses quite unlike the patterns around it.
    RgbaImage flat{256, 256, std::vector<uint8_t>(256 * 256 * 4, 0)};
    for (size_t i = 3; i < flat.rgba.size(); i += 4)
        flat.rgba[i] = 255;
    // Small images follow a large one and a large one follows the flat one, so tables or bytes
    // left over from the image before would show.
    const RgbaImage images[] = {Pattern(256, 256, 1), Pattern(1, 1, 2),   Pattern(3, 5, 3), flat,
                                Pattern(256, 256, 4), Pattern(17, 256, 5)};
    QuickPngEncoder encoder;
    for (const RgbaImage& image : images) {
        SCOPED_TRACE(std::to_string(image.width) + " x " + std::to_string(image.height));
        // The span does not own its bytes, so they are compared and copied before the encoder runs
        // again.
        std::span<const uint8_t> png = encoder.Encode(image);
        std::optional<RgbaImage> decoded = DecodeImage(png);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(test::FirstDifference(*decoded, image), -1);
        // An encoder used for the first time must give the same bytes as one that has already made
        // other pictures.
        EXPECT_EQ(EncodePngQuickly(image), std::vector<uint8_t>(png.begin(), png.end()));
    }
    // An image of 2 x 2 needs 16 bytes. With 15, or with no size at all, the result is empty.
    EXPECT_TRUE(encoder.Encode(RgbaImage{2, 2, std::vector<uint8_t>(15)}).empty());
    EXPECT_TRUE(encoder.Encode(RgbaImage{}).empty());
}

} // namespace
} // namespace ardunel
