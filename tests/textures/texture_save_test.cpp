/*
 * Runs whole texture saves on small levels in temporary files and checks the directory, the pages,
 * the SPZ, the log and the questions they leave behind. A test makes a level, queues textures
 * under their ids, saves and reads the files back from disk. SaveTest holds the level, the queue
 * and the context that these steps share; the level must exist before a bitmap can be queued, and
 * the queue is not emptied by a save. Where a save must fail, a snapshot taken just before it
 * shows that no file changed.
 */
#include "actions/context.h"
#include "actions/environments.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/swp_file.h"
#include "platform/file_system.h"
#include "support/texture_checks.h"
#include "support/texture_level.h"
#include "textures/texture_add.h"
#include "textures/texture_convert.h"
#include "textures/texture_image.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

using test::ExpectedChain;
using test::PatternBitmap;
using test::TestBitmap;

// A block is 131072 bytes, or 256 rows of 512, and holds two pages of 256 x 256 side by side.
constexpr uint32_t kBlock = 0x20000;
// The level's own data fills the first block; its primary space ends at 1 MiB.
constexpr uint32_t kPrimaryUsed = kBlock;
// The primary space is eight blocks long, which leaves seven after the level's own data.
constexpr uint32_t kPrimarySize = 0x100000;
// The tags of the first palettes after tagging.
constexpr uint32_t kFirstTags[] = {0x076, 0x095, 0x0B1};

// Makes a square entry as a level might already hold it. With a pitch of 512, an offset below 512
// is simply a column of the first row: offset 64 with side 16 covers columns 64 to 79.
PidEntry OldEntry(TextureId id, uint32_t offset, uint32_t side, uint32_t mipInfo = 0) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = entry.height = side;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = id;
    entry.mipInfo = mipInfo;
    return entry;
}

// The context keeps using `ui`, so `ui` has to be declared before it. `level` is empty until
// MakeLevel runs.
struct SaveTest : testing::Test {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::unique_ptr<test::TextureLevel> level;
    PendingTextures queued;

    void SetUp() override {
        ctx.log.SetWindowOpen(true);
        // A question that no test expects counts as a failure instead of passing unseen.
        ui.OnUnscripted([](const ScriptedUserInterface::Question& question) {
            ADD_FAILURE() << "unexpected question: " << question.title << ": " << question.text;
        });
    }

    // Replaces the level with a new one whose pages are just the used block. The queue stays as it
    // is, so a test that makes several levels clears it or queues the same ids again.
    void MakeLevel(uint32_t primarySize = kPrimarySize, std::vector<PidEntry> entries = {},
                   bool withSpz = true) {
        test::TextureLevel::Options options;
        options.directory.primarySize = primarySize;
        options.directory.primaryUsed = kPrimaryUsed;
        options.directory.entries = std::move(entries);
        options.swpSize = kPrimaryUsed;
        options.withSpz = withSpz;
        level = std::make_unique<test::TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);
    }

    // Writes the bitmap and queues it under `id`.
    PendingTexture& Queue(TextureId id, const std::string& name, const TestBitmap& bitmap) {
        // An id queued before gets the new path but keeps its other settings.
        PendingTexture& texture = queued[id];
        texture.path = level->WriteBitmap(name, bitmap);
        return texture;
    }

    // Saves the queue. `maxColourError` is the largest colour error allowed when a converted
    // texture has to take a palette that is not its own.
    TextureSaveResult SaveQueued(double maxColourError = kDefaultMaxColourError) {
        return SaveLevelTextures(TextureEnvironmentOf(ctx, false, maxColourError), level->Files(),
                                 queued, ctx.saveSetup);
    }

    // Reads the directory from disk each time, so a result taken before a save does not follow it.
    PidDirectory ReadDirectory() const {
        PidDirectory directory;
        EXPECT_TRUE(ReadPid(directory, level->Files().pidPath));
        return directory;
    }
    std::vector<uint8_t> Swp() const { return test::ReadFileBytes(level->Files().swpPath); }
    std::string Log() const { return ui.WindowTextPlain(); }
};

// Saves one texture at a time and checks the sizes of its levels, the packer each level went to
// and each field of its entries.
TEST_F(SaveTest, MipChainsAndTheirPackers) {
    struct Case {
        int width;
        int height;
        bool mipmaps;
        std::vector<int> widths; // of the levels, in order
    };
    // Both sides are halved until one would fall below 8. 20 x 20 gives 10 x 10 but not 5 x 5, 64
    // x 16 gives 32 x 8 but not 16 x 4, and 15 x 64 has no smaller level because 15 / 2 is 7.
    const Case cases[] = {
        {256, 256, true, {256, 128, 64, 32, 16, 8}},
        {20, 20, true, {20, 10}},
        {16, 16, true, {16, 8}},
        {32, 32, true, {32, 16, 8}},
        {64, 16, true, {64, 32}},
        {15, 64, true, {15}},
        {64, 64, false, {64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.mipmaps ? "" : " without mip levels"));
        // Each case starts with an empty level, so its texture gets palette 0 and the offsets do
        // not depend on the case before.
        MakeLevel();
        queued.clear();
        TestBitmap bitmap = PatternBitmap(c.width, c.height, 3);
        Queue(77, "t.bmp", bitmap).mipmaps = c.mipmaps;
        ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);

        PidDirectory directory = ReadDirectory();
        auto chain = ExpectedChain(bitmap, c.mipmaps);
        ASSERT_EQ(chain.size(), c.widths.size());
        test::ExpectTextureInSwp(directory, Swp(), 77, chain);
        auto entries = test::EntriesOf(directory, 77);
        ASSERT_EQ(entries.size(), c.widths.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            const PidEntry& entry = entries[i];
            int w = static_cast<int>(entry.width);
            int h = static_cast<int>(entry.height);
            EXPECT_EQ(w, c.widths[i]);
            // Levels of a mip-mapped texture go to the second packer while both sides are above
            // 15, except 16 x 16. Thus 64 x 16 goes there and its next level, 32 x 8, into the
            // primary space; a texture without mip levels stays in the primary space at any size.
            bool second = w > 15 && h > 15 && !(w == 16 && h == 16) && c.mipmaps;
            // The primary space lies below its end; the second packer starts there.
            EXPECT_EQ(entry.swpOffset >= kPrimarySize, second) << "level " << i;
            EXPECT_GE(entry.swpOffset, kPrimaryUsed);
            EXPECT_EQ(entry.pitch, 512u);
            EXPECT_EQ(entry.bitsPerPixel, 8u);
            EXPECT_EQ(entry.paletteIndex, 0);
            EXPECT_EQ(entry.transparency, 0u);
            EXPECT_EQ(entry.occlusion, 0u);
            // The first level has 0. A smaller one packs the palette's tag, its height and its
            // width: 128 x 128 with tag 0x076 gives 0x07600000 | 0x20000 | 0x80 = 0x07620080.
            uint32_t mipInfo = i == 0 ? 0
                                      : kFirstTags[0] << 20 |
                                            ((static_cast<uint32_t>(h) << 10) & 0xFFF00) |
                                            (static_cast<uint32_t>(w) & 0xFF);
            EXPECT_EQ(entry.mipInfo, mipInfo) << "level " << i;
        }
        ASSERT_EQ(directory.palettes.size(), 1u);
        EXPECT_EQ(directory.palettes[0].colours, bitmap.palette);
    }
}

TEST_F(SaveTest, TheSmallerLevelsOfATextureLeaveTheFirstLevelsPagePair) {
    MakeLevel();
    Queue(5, "a.bmp", PatternBitmap(128, 128, 1));
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    auto entries = test::EntriesOf(ReadDirectory(), 5);
    ASSERT_EQ(entries.size(), 5u);
    // The two pages of a pair share a block, so equal block numbers mean the same pair.
    auto pairOf = [](const PidEntry& entry) { return entry.swpOffset / kBlock; };
    // 128 and 64 x 64 and 32 x 32 go to the second packer; only the first keeps its pair.
    EXPECT_NE(pairOf(entries[0]), pairOf(entries[1]));
    EXPECT_NE(pairOf(entries[0]), pairOf(entries[2]));
    EXPECT_EQ(pairOf(entries[1]), pairOf(entries[2]));
}

TEST_F(SaveTest, AReplacedTextureLosesAllItsOldLevelsAndTheirSpaceStaysTaken) {
    // Texture 9 has three levels in the level's data; texture 4 one.
    MakeLevel(kPrimarySize, {OldEntry(9, 0, 32), OldEntry(4, 32, 16), OldEntry(9, 64, 16, 0x12345),
                             OldEntry(9, 80, 8, 0x23456)});
    // Kept to compare with the pages after the save.
    std::vector<uint8_t> oldSwp = Swp();
    TestBitmap bitmap = PatternBitmap(32, 32, 8);
    PendingTexture& pending = Queue(9, "nine.bmp", bitmap);
    // Marks the texture as a replacement, which the log line checked below reports.
    pending.replaced = true;
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);

    PidDirectory directory = ReadDirectory();
    std::vector<uint8_t> swp = Swp();
    // Finding exactly the new chain under id 9 shows that none of the three old entries is left.
    test::ExpectTextureInSwp(directory, swp, 9, ExpectedChain(bitmap));
    ASSERT_EQ(test::EntriesOf(directory, 4).size(), 1u);
    // Once the entries of texture 9 are gone, that of texture 4 moves up to the front with its
    // fields unchanged.
    EXPECT_EQ(directory.entries[0], OldEntry(4, 32, 16));
    // The old levels' bytes are left alone; nothing new went over them.
    EXPECT_TRUE(std::equal(oldSwp.begin(), oldSwp.end(), swp.begin()));
    EXPECT_NE(Log().find("  Replaced Texture: " + pending.path + " \n"), std::string::npos);
}

TEST_F(SaveTest, AnOpacityMapMakesDarkPixelsTransparentWhereItCoversTheTexture) {
    MakeLevel();
    TestBitmap texture = PatternBitmap(32, 32, 4, 8);
    // Entry 0 is (10, 20, 30); entry 5 is the closest to it, entry 6 as close but later.
    texture.palette = {10, 20, 30, 7, 200, 0,  0,  0, 0, 200, 0,  0, 0,   0,   200, 0,
                       90, 90, 90, 0, 11,  20, 30, 0, 9, 20,  30, 0, 255, 255, 255, 0};
    // Row 31 lies outside the map and uses entry 0. That entry is about to become the transparent
    // colour, so these pixels have to move to the closest other entry.
    for (int x = 0; x < 32; ++x)
        texture.At(x, 31) = 0;
    // The opacity map is smaller: 16 wide, 8 high, dark on its even columns.
    TestBitmap mask = PatternBitmap(16, 8, 0, 2);
    // Entry 0 of the map is black and makes a pixel transparent; entry 1 is light and leaves it
    // alone.
    mask.palette = {0, 0, 0, 0, 200, 200, 200, 0};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            mask.At(x, y) = x % 2 == 0 ? 0 : 1;

    // The expected image is built in two steps whose order matters. Pixels of entry 0 first move
    // to entry 5, then the dark places of the map become 0; the other way round, the transparent
    // pixels would be moved to 5 as well.
    TestBitmap expected = texture;
    for (auto& pixel : expected.pixels)
        pixel = pixel == 0 ? 5 : pixel;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; x += 2)
            expected.At(x, y) = 0;
    // Entry 0 takes the marker colour 255, 0, 0 while its fourth byte, 7, stays.
    expected.palette[0] = 255;
    expected.palette[1] = 0;
    expected.palette[2] = 0;

    PendingTexture& pending = Queue(3, "t.bmp", texture);
    pending.opacityPath = level->WriteBitmap("mask.bmp", mask);
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);

    PidDirectory directory = ReadDirectory();
    // The chain is computed from the image with the map applied, so the smaller levels must be
    // made after that step too.
    test::ExpectTextureInSwp(directory, Swp(), 3, ExpectedChain(expected));
    for (const PidEntry& entry : test::EntriesOf(directory, 3))
        EXPECT_EQ(entry.transparency, 8u);
    ASSERT_EQ(directory.palettes.size(), 1u);
    // The palette's reserved byte of entry 0 is kept.
    EXPECT_EQ(directory.palettes[0].colours, expected.palette);
    EXPECT_NE(Log().find("  Used Opacity Map: " + pending.opacityPath + "\n"), std::string::npos);
}

TEST_F(SaveTest, AMissingOpacityMapLeavesTheImageButDeclaresEntryZeroTransparent) {
    MakeLevel();
    TestBitmap texture = PatternBitmap(16, 16, 6);
    PendingTexture& pending = Queue(3, "t.bmp", texture);
    // No file is written at this path, so the map cannot be found.
    pending.opacityPath = level->TextureDir() + "gone.bmp";
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    PidDirectory directory = ReadDirectory();
    test::ExpectTextureInSwp(directory, Swp(), 3, ExpectedChain(texture));
    for (const PidEntry& entry : test::EntriesOf(directory, 3))
        EXPECT_EQ(entry.transparency, 8u);
    EXPECT_NE(Log().find("  Used transparent palette entry zero (Opacity map was not found)\n"),
              std::string::npos);
}

TEST(OpacityMap, AOneColourPaletteAndIndicesBeyondTheMapsPaletteAreHandled) {
    // The texture's pixels use index 3 although its palette has a single colour. There is no other
    // entry to move to, and the index must come through unchanged.
    Bitmap8 texture{4, 2, 1, {3, 3, 3, 3, 3, 3, 3, 3}, {1, 2, 3, 4}};
    // Index 9 lies beyond the map's two colours and counts as opaque.
    Bitmap8 mask{4, 1, 2, {0, 9, 1, 0}, {0, 0, 0, 0, 255, 255, 255, 0}};
    // The map covers the first row only. Its indices 0, 9, 1, 0 mean dark, beyond the palette,
    // light, dark, so just the first and last pixel of that row become 0.
    ApplyOpacityMap(texture, mask);
    EXPECT_EQ(texture.pixels, (std::vector<uint8_t>{0, 3, 3, 0, 3, 3, 3, 3}));
    EXPECT_EQ(texture.palette, (std::vector<uint8_t>{255, 0, 0, 4}));
}

TEST_F(SaveTest, OccludersAreFlaggedAndIdenticalPalettesShared) {
    MakeLevel();
    // The flag belongs to the texture, so both its 16 x 16 and its 8 x 8 entry must carry it.
    Queue(1, "a.bmp", PatternBitmap(16, 16, 1)).occlusion = true;
    Queue(2, "b.bmp", PatternBitmap(32, 32, 1)); // the same palette as a.bmp
    Queue(3, "c.bmp", PatternBitmap(16, 16, 2));
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    PidDirectory directory = ReadDirectory();
    // Three textures bring two different palettes. The first two share index 0 and the third gets
    // index 1.
    ASSERT_EQ(directory.palettes.size(), 2u);
    for (const PidEntry& entry : test::EntriesOf(directory, 1)) {
        EXPECT_EQ(entry.occlusion, 0x02000000u);
        EXPECT_EQ(entry.paletteIndex, 0);
    }
    for (const PidEntry& entry : test::EntriesOf(directory, 2)) {
        EXPECT_EQ(entry.occlusion, 0u);
        EXPECT_EQ(entry.paletteIndex, 0);
    }
    auto third = test::EntriesOf(directory, 3);
    ASSERT_EQ(third.size(), 2u);
    EXPECT_EQ(third[0].paletteIndex, 1);
    // The upper 12 bits of mipInfo hold the palette's tag, so a level of the third texture names
    // the second palette.
    EXPECT_EQ(third[1].mipInfo >> 20, kFirstTags[1]);
    EXPECT_NE(Log().find("  Added Texture: " + level->TextureDir() + "a.bmp [Occlusion=true]\n"),
              std::string::npos);
}

TEST_F(SaveTest, TwoUpdatesInARowKeepEveryImageApartAndIntact) {
    // The old textures cover the left page and a quarter of the right page of the first block, so
    // that new images could collide with them.
    MakeLevel(kPrimarySize, {OldEntry(1000, 0, 256), OldEntry(1001, 256, 128)});
    std::map<TextureId, std::vector<test::ImageLevelPixels>> expected;
    // Queues a texture and notes the chain it must have. `expected` is not cleared between the
    // updates, so the final check also covers the textures of the first one.
    auto queue = [&](TextureId id, int w, int h, bool mipmaps) {
        TestBitmap bitmap = PatternBitmap(w, h, id);
        Queue(id, "t" + std::to_string(id) + ".bmp", bitmap).mipmaps = mipmaps;
        expected[id] = ExpectedChain(bitmap, mipmaps);
    };
    // First update: small images and textures without mip levels fill the primary space.
    queue(1, 16, 16, true);
    queue(2, 64, 64, false);
    queue(3, 128, 128, true);
    queue(4, 8, 8, true);
    queue(5, 256, 32, true);
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    PidDirectory afterFirst = ReadDirectory();
    ASSERT_NE(FindPackingRecord(afterFirst), nullptr);
    // The packing record stores the number of pages in its height.
    const uint32_t firstPages = FindPackingRecord(afterFirst)->height;

    queued.clear();
    queue(6, 16, 16, true);
    queue(7, 128, 64, false);
    queue(8, 32, 32, true);
    queue(9, 24, 24, true);
    // Twenty more textures of widths 8, 16 and 24, with mip levels for the even ids. Id 10 gives 8
    // + 1 * 8 = 16 with mip levels, id 11 gives 24 without.
    for (TextureId id = 10; id < 30; ++id)
        queue(id, 8 + static_cast<int>(id % 3) * 8, 16, id % 2 == 0);
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);

    PidDirectory directory = ReadDirectory();
    std::vector<uint8_t> swp = Swp();
    // The pages are filled up to whole blocks.
    EXPECT_EQ(swp.size() % kBlock, 0u);
    // The second update went on with the first one's pages.
    const PidEntry* record = FindPackingRecord(directory);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->swpOffset, FindPackingRecord(afterFirst)->swpOffset);
    EXPECT_GE(record->height, firstPages);
    // Two pages make a block, so the used space ends height / 2 blocks after the record's offset:
    // with 4 pages that is two blocks.
    EXPECT_EQ(directory.primaryUsed, record->swpOffset + record->height / 2 * kBlock);
    // Overlap is checked across the entries of the level and of both updates together.
    test::ExpectNoOverlap(directory, swp.size());
    for (const auto& [id, chain] : expected)
        test::ExpectTextureInSwp(directory, swp, id, chain);
    EXPECT_EQ(test::EntriesOf(directory, 1000).size(), 1u);
}

TEST_F(SaveTest, TheSpzRecordsTheSwpLengthAndGivesItsTime) {
    MakeLevel();
    Queue(1, "a.bmp", PatternBitmap(256, 256, 1));
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    LevelFiles files = level->Files();
    auto size = FileSize(files.swpPath);
    ASSERT_TRUE(size);
    EXPECT_EQ(*size % kBlock, 0u);
    // The 256 x 256 level goes to the second packer, which begins at the end of the primary space,
    // so the file must reach past it.
    EXPECT_GT(*size, kPrimarySize);
    EXPECT_EQ(ReadSpzSwpLength(files.spzPath), static_cast<uint32_t>(*size));
    // The SPZ was just written; the SWP takes its new time.
    EXPECT_NE(GetLastWriteTime(files.spzPath), test::TextureLevel::kSpzTime);
    EXPECT_EQ(GetLastWriteTime(files.swpPath), GetLastWriteTime(files.spzPath));
    // Everything after the first four bytes must be as it was before the save.
    std::vector<uint8_t> spz = test::ReadFileBytes(files.spzPath);
    EXPECT_EQ(std::vector<uint8_t>(spz.begin() + 4, spz.end()),
              (std::vector<uint8_t>{'S', 'Z', 'D', 'D'}));

    // Without an SPZ none is made.
    MakeLevel(kPrimarySize, {}, /*withSpz=*/false);
    // Id 1 is still queued from the first part; this points it to a bitmap in the new level.
    Queue(1, "a.bmp", PatternBitmap(16, 16, 1));
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    EXPECT_FALSE(std::filesystem::exists(level->Dir().File("level-130.spz")));
}

// Checks that a save which runs out of room partway through takes everything back, including
// textures that were already placed.
TEST_F(SaveTest, RunningOutOfTextureSpaceChangesNoFile) {
    struct Case {
        const char* name;
        uint32_t primaryBlocks; // blocks of primary space after the used part
        int textures;           // 256 x 256 textures queued
        bool mipmaps;
    };
    // Three blocks allow one page pair: two whole pages. A single block allows no page at all, so
    // the 16 x 16 level of a mip-mapped texture finds no room after its larger levels were placed.
    const Case cases[] = {{"third page", 3, 3, false}, {"small mip level", 1, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's own interface treats each question as a failure, but here a message box is
        // expected, so each case gets a new interface and context.
        ScriptedUserInterface freshUi;
        AppContext fresh(freshUi);
        PendingTextures freshPending;
        fresh.log.SetWindowOpen(true);
        MakeLevel(kPrimaryUsed + c.primaryBlocks * kBlock);
        for (int t = 0; t < c.textures; ++t) {
            PendingTexture& texture = freshPending[static_cast<TextureId>(t + 1)];
            texture.path = level->WriteBitmap("t" + std::to_string(t) + ".bmp",
                                              PatternBitmap(256, 256, static_cast<uint32_t>(t)));
            texture.mipmaps = c.mipmaps;
        }
        // Taken after the bitmaps are written, since they are files of the level's directory as
        // well.
        test::FileSnapshot before = level->Snapshot();

        EXPECT_EQ(SaveLevelTextures(TextureEnvironmentOf(fresh), level->Files(), freshPending,
                                    fresh.saveSetup),
                  TextureSaveResult::OutOfTextureSpace);
        EXPECT_EQ(level->Snapshot(), before);
        ASSERT_EQ(freshUi.Questions().size(), 1u);
        const auto& box = freshUi.Questions()[0];
        EXPECT_EQ(box.title, "ERROR");
        EXPECT_EQ(box.text, "Ran out of texture space (firstPacker).\nPlease start again with "
                            "original copies of swp and pid,\nand run the SWP Update option");
        EXPECT_EQ(box.owner, BoxOwner::None);
        EXPECT_EQ(box.buttons, BoxButtons::Ok);
        std::string log = freshUi.WindowTextPlain();
        // Textures placed before the room ran out must not be reported as added, because none of
        // them reaches the files.
        EXPECT_EQ(log.find("Added Texture"), std::string::npos) << log;
        EXPECT_NE(log.find("ERROR: Ran out of texture space (firstPacker)"), std::string::npos);
        // The update left nothing behind in the level's directory.
        EXPECT_EQ(level->Snapshot().size(), before.size());
    }
}

// One unreadable bitmap does not stop the save: it is logged as a problem, gets no entries, and
// the textures before and after it are added.
TEST_F(SaveTest, ABitmapThatCannotBeLoadedIsReportedAndTheOthersAreAdded) {
    MakeLevel();
    Queue(1, "a.bmp", PatternBitmap(16, 16, 1));
    PendingTexture& broken = Queue(2, "b.bmp", PatternBitmap(16, 16, 2));
    std::filesystem::resize_file(broken.path, 100); // shorter than its pixel rows
    Queue(3, "c.bmp", PatternBitmap(16, 16, 3));
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved);
    EXPECT_TRUE(ctx.problemsLogged);
    EXPECT_NE(Log().find("      ERROR: failed to add texture: " + broken.path + "\n"),
              std::string::npos);
    PidDirectory directory = ReadDirectory();
    EXPECT_EQ(test::EntriesOf(directory, 1).size(), 2u);
    EXPECT_TRUE(test::EntriesOf(directory, 2).empty());
    EXPECT_EQ(test::EntriesOf(directory, 3).size(), 2u);
}

// Each case damages something the update needs, either a file on disk or one of the paths passed
// to the save, and names the start of the log line it must cause.
TEST_F(SaveTest, FailuresToBeginOrEndTheUpdateChangeNoFile) {
    struct Case {
        const char* name;
        void (*damage)(const test::TextureLevel&, LevelFiles&);
        std::string line;
    };
    const Case cases[] = {
        {"damaged directory",
         [](const test::TextureLevel& l, LevelFiles&) {
             l.Dir().Write("level-130.pid", std::string("PID?"));
         },
         "FATAL ERROR: could not open pid & swp for writing (BeginPidUpdate): \""},
        {"no texture pages",
         [](const test::TextureLevel&, LevelFiles& files) { files.swpPath += ".gone"; },
         "FATAL ERROR: could not open pid & swp for writing (BeginPidUpdate): \""},
        {"SPZ that cannot be written",
         [](const test::TextureLevel& l, LevelFiles& files) {
             // A directory stands where the SPZ should be, so it cannot be opened as a file to
             // write.
             files.spzPath = l.Dir().Path() + "spz-directory";
             std::filesystem::create_directory(files.spzPath);
         },
         "ERROR: The level cannot be saved: the file \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedUserInterface freshUi;
        AppContext fresh(freshUi);
        PendingTextures freshPending;
        fresh.log.SetWindowOpen(true);
        MakeLevel();
        LevelFiles files = level->Files();
        c.damage(*level, files);
        freshPending[1].path = level->WriteBitmap("a.bmp", PatternBitmap(16, 16, 1));
        // Taken after the damage, so only changes made by the save itself would show.
        test::FileSnapshot before = level->Snapshot();
        EXPECT_EQ(
            SaveLevelTextures(TextureEnvironmentOf(fresh), files, freshPending, fresh.saveSetup),
            TextureSaveResult::Failed);
        EXPECT_EQ(level->Snapshot(), before);
        std::string log = freshUi.WindowTextPlain();
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("Added Texture"), std::string::npos);
    }
}

// A 16 x 16 image of many shades around one hue, its own for each `seed`.
RgbaImage ShadesOf(int seed) {
    // Red rises by one for each pixel, so all 256 pixels have different colours, while blue is the
    // same throughout. Pixel 0 of seed 2 is (106, 194, 62).
    RgbaImage image{16, 16, std::vector<uint8_t>(16 * 16 * 4)};
    for (size_t i = 0; i < 256; ++i) {
        image.rgba[i * 4] = static_cast<uint8_t>((seed * 53 + i) % 256);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>((seed * 97 + i * 3) % 256);
        image.rgba[i * 4 + 2] = static_cast<uint8_t>((seed * 31) % 256);
        image.rgba[i * 4 + 3] = 255;
    }
    return image;
}

// Converted textures that would take the texture directory past its 98 palettes share the
// palettes there is room for; each keeps colours close to its image.
TEST_F(SaveTest, ConvertedTexturesBeyondTheFreePalettesSharePalettes) {
    // The level is built by hand because MakeLevel cannot be given palettes.
    test::TextureLevel::Options options;
    options.directory.primarySize = kPrimarySize;
    options.directory.primaryUsed = kPrimaryUsed;
    // Fills 95 of the 98 palettes. Each differs in its first byte, so no two of them are
    // identical, and three are left for the eight textures below.
    for (int n = 0; n < 95; ++n) {
        PidPalette palette;
        palette.count = 1;
        palette.colours = {static_cast<uint8_t>(n), 1, 2, 0};
        options.directory.palettes.push_back(palette);
    }
    options.swpSize = kPrimaryUsed;
    level = std::make_unique<test::TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);
    for (int n = 0; n < 8; ++n) {
        PendingTexture& texture = queued[TextureId(1000 + n)];
        // No PNG is written at this path; the image comes from `converted`, and the path serves as
        // the texture's name.
        texture.path = level->TextureDir() + "shades" + std::to_string(n) + ".png";
        auto converted = QuantiseImage(ShadesOf(n));
        ASSERT_TRUE(converted);
        texture.converted = std::make_shared<const ConvertedTexture>(std::move(*converted));
    }

    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved) << ui.WindowTextPlain();

    const PidDirectory directory = ReadDirectory();
    EXPECT_EQ(directory.palettes.size(), 98u);
    EXPECT_NE(ui.WindowTextPlain().find("  8 converted textures share 3 palettes (the texture "
                                        "directory holds 95 of 98 palettes):\n"),
              std::string::npos)
        << ui.WindowTextPlain();
    // Collects the different palettes used by the eight new textures, ids 1000 to 1007.
    std::set<int> used;
    for (const PidEntry& entry : directory.entries)
        if (entry.id >= 1000 && entry.id < 1008)
            used.insert(entry.paletteIndex);
    EXPECT_EQ(used.size(), 3u);
    // Even the lowest index is a new one, so no texture fell back on the level's one-colour
    // palettes 0 to 94.
    EXPECT_GE(*used.begin(), 95);
    // Sharing palettes is reported in the log but does not count as a problem.
    EXPECT_FALSE(ctx.problemsLogged);
}

// Room for every palette: each converted texture keeps its own.
TEST_F(SaveTest, ConvertedTexturesWithRoomKeepTheirOwnPalettes) {
    // The level starts without palettes, so the three textures account for all the palettes found
    // afterwards.
    MakeLevel();
    for (int n = 0; n < 3; ++n) {
        PendingTexture& texture = queued[TextureId(1000 + n)];
        texture.path = level->TextureDir() + "shades" + std::to_string(n) + ".png";
        texture.converted = std::make_shared<const ConvertedTexture>(*QuantiseImage(ShadesOf(n)));
    }
    ASSERT_EQ(SaveQueued(), TextureSaveResult::Saved) << ui.WindowTextPlain();
    EXPECT_EQ(ReadDirectory().palettes.size(), 3u);
    EXPECT_EQ(ui.WindowTextPlain().find("share"), std::string::npos);
}

// With all 98 palettes used, no texture gets a 99th, whose tag would repeat palette 0's: a
// converted texture takes the level's palette that keeps it best, with a WARNING giving its
// colour error, or the save is refused when that error passes the bound; 8-bit bitmaps that
// bring palettes past the 98 are refused.
TEST_F(SaveTest, AFullPaletteListNeverGrowsPastItsPairs) {
    const ConvertedTexture levelOwn = *QuantiseImage(ShadesOf(0));
    // Adds 3 to the blue of every seventh pixel, which changes 37 of the 256. The image stays near
    // the level's palette without matching it, so a bound of 0.0 must refuse what the default
    // bound accepts.
    RgbaImage close = ShadesOf(0);
    for (size_t i = 0; i < 256; i += 7)
        close.rgba[i * 4 + 2] = static_cast<uint8_t>(close.rgba[i * 4 + 2] + 3);
    struct Case {
        const char* what;
        double bound;
        bool eightBit;
        TextureSaveResult result;
        const char* line;
    } cases[] = {
        {"the level's palette keeps it", kDefaultMaxColourError, false, TextureSaveResult::Saved,
         "WARNING: No palette is free (98 of 98 used): \""},
        {"past the bound", 0.0, false, TextureSaveResult::OutOfTextureSpace,
         "ERROR: No palette is free (98 of 98 used), and no palette of the level keeps"},
        {"an 8-bit bitmap's own palette", kDefaultMaxColourError, true,
         TextureSaveResult::OutOfTextureSpace,
         "ERROR: The texture directory holds 98 of 98 palettes, and the new 8-bit bitmaps bring "
         "1 palettes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log goes on growing from case to case, so each one searches only from where it
        // began.
        const size_t logStart = Log().size();
        test::TextureLevel::Options options;
        options.directory.primarySize = kPrimarySize;
        options.directory.primaryUsed = kPrimaryUsed;
        // 97 one-colour palettes and the one with the shades make 98, a full list. The shades come
        // last, at index 97.
        for (int n = 0; n < 97; ++n) {
            PidPalette palette;
            palette.count = 1;
            palette.colours = {static_cast<uint8_t>(n), 1, 2, 0};
            options.directory.palettes.push_back(palette);
        }
        PidPalette shades;
        shades.colours = levelOwn.bitmap.palette;
        // A colour takes four bytes, so the count is a quarter of the length.
        shades.count = static_cast<uint32_t>(shades.colours.size() / 4);
        options.directory.palettes.push_back(shades);
        options.swpSize = kPrimaryUsed;
        level = std::make_unique<test::TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);
        queued.clear();
        if (c.eightBit) {
            // An ordinary bitmap brings its own palette, and no identical one exists in the level
            // to share.
            Queue(TextureId(2000), "own.bmp", test::PatternBitmap(16, 16, 3));
        } else {
            PendingTexture& texture = queued[TextureId(1000)];
            texture.path = level->TextureDir() + "close.png";
            texture.converted = std::make_shared<const ConvertedTexture>(*QuantiseImage(close));
        }
        const test::FileSnapshot before = level->Snapshot();

        EXPECT_EQ(SaveQueued(c.bound), c.result);
        EXPECT_NE(Log().find(c.line, logStart), std::string::npos) << Log().substr(logStart);
        if (c.result != TextureSaveResult::Saved) {
            // A refused save leaves the level as it was, and there are no new entries to look at.
            EXPECT_EQ(level->Snapshot(), before);
            continue;
        }
        const PidDirectory directory = ReadDirectory();
        // The list has not grown, and the texture's entries use index 97, the only palette close
        // to the image.
        EXPECT_EQ(directory.palettes.size(), 98u);
        const auto entries = test::EntriesOf(directory, 1000);
        ASSERT_FALSE(entries.empty());
        for (const PidEntry& entry : entries)
            EXPECT_EQ(entry.paletteIndex, 97);
    }
}

// An empty queue has its own result, neither Saved nor Failed, and one log line. The snapshot
// shows that the files are not rewritten even with the same content.
TEST_F(SaveTest, NothingQueuedTouchesNothing) {
    MakeLevel();
    test::FileSnapshot before = level->Snapshot();
    EXPECT_EQ(SaveQueued(), TextureSaveResult::NothingToSave);
    EXPECT_EQ(Log(), "\nNo new textures, no need to save PID and SWP.\n");
    EXPECT_EQ(level->Snapshot(), before);
}

} // namespace
} // namespace ardunel
