/*
 * Runs updates of a level's PID, SWP and SPZ files on small levels built in a temporary directory
 * and compares the files before and after. An update is begun on the PID and SWP, takes images
 * through its two packers, and is then either ended and saved or abandoned. The helpers mirror
 * that path: AddImage places pixels and adds the matching directory entry, and EndAndSave turns
 * the update into a file change and writes it. Pixel values are computed from id and position, so
 * the check of the saved SWP can work them out again. Tests of refusals and abandoned updates
 * compare whole snapshots of the directory.
 */
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "level/level_change.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"
#include "textures/pid_update.h"
#include "textures/texture_add.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>

namespace ardunel {
namespace {

// 131072 bytes, which is 256 rows at the pitch of 512 that EntryAt uses, so two images 256 wide
// fit side by side in one block.
constexpr int64_t kBlock = 0x20000;
// Nanoseconds since 1970. A time this far back makes a later write show up as a changed time.
constexpr int64_t kOldTime = int64_t{1'000'000'000} * 1'000'000'000; // 2001-09-09
// 12345 seconds after kOldTime, so the SWP and SPZ times start out different and finding them
// equal after a save means something.
constexpr int64_t kSpzTime = kOldTime + int64_t{12345} * 1'000'000'000;

// The sum wraps at 256: id 100 at (1, 2) gives 3100 + 1 + 14 = 3115, stored as 43. Because 31 is
// odd, two ids give different values at the same position unless they differ by a multiple of 256,
// so an image overwritten by another is noticed.
uint8_t PixelOf(TextureId id, int x, int y) {
    return static_cast<uint8_t>(id * 31 + x + 7 * y);
}

// Rows are packed with no gap, pixel (x, y) at y * width + x; the pitch of 512 applies to the SWP,
// not here.
std::vector<uint8_t> ImageOf(TextureId id, int width, int height) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y * width + x)] = PixelOf(id, x, y);
    return pixels;
}

// A level's texture files in a temporary directory.
class Level {
public:
    // The size of the SWP is chosen apart from the directory, so a test can make pages that end
    // too early or in the middle of a block.
    Level(const PidDirectory& directory, size_t swpSize, bool withSpz = true) {
        // EXPECT rather than ASSERT, because a fatal assertion returns from its function and does
        // not compile in a constructor.
        EXPECT_TRUE(WritePid(directory, pid()));
        std::vector<uint8_t> swpBytes(swpSize);
        // The first two bytes are 5 and 18; the test of two updates looks for them again to see
        // that the level's own pixels survive.
        for (size_t i = 0; i < swpSize; ++i)
            swpBytes[i] = static_cast<uint8_t>(i * 13 + 5);
        dir_.Write("level-130.swp", swpBytes);
        // The first four bytes are the SWP length in little-endian order. 1, 2, 3, 4 matches no
        // SWP size used here, so a save that fails to set the length is noticed.
        if (withSpz)
            dir_.Write("level-130.spz", std::vector<uint8_t>{1, 2, 3, 4, 'S', 'Z', 'D', 'D'});
        // The times are set after all the files are written, since writing a file would replace
        // its time.
        for (const std::string& path : {pid(), swp()})
            SetLastWriteTime(path, kOldTime);
        if (withSpz)
            SetLastWriteTime(spz(), kSpzTime);
    }

    std::string pid() const { return dir_.File("level-130.pid"); }
    std::string swp() const { return dir_.File("level-130.swp"); }
    std::string spz() const { return dir_.File("level-130.spz"); }
    const test::TempDir& Dir() const { return dir_; }

    // Every file's bytes and last-write time.
    std::map<std::string, std::pair<std::vector<uint8_t>, std::optional<int64_t>>>
    Snapshot() const {
        // Keyed by path, so a file that appears or vanishes makes two snapshots differ, and so
        // does a rewrite with the same bytes, through its time. Directories are skipped.
        std::map<std::string, std::pair<std::vector<uint8_t>, std::optional<int64_t>>> files;
        for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
            if (entry.is_regular_file())
                files[entry.path().string()] = {test::ReadFileBytes(entry.path().string()),
                                                GetLastWriteTime(entry.path().string())};
        return files;
    }

private:
    test::TempDir dir_;
};

// primarySize is the byte offset where the primary space ends and primaryUsed how much of it is
// taken, which need not be a whole number of blocks.
PidDirectory DirectoryWith(uint32_t primarySize, uint32_t primaryUsed,
                           std::vector<PidEntry> entries = {}) {
    PidDirectory directory;
    directory.primarySize = primarySize;
    directory.primaryUsed = primaryUsed;
    directory.entries = std::move(entries);
    return directory;
}

// Rows lie 512 bytes apart whatever the width. An entry at offset 256, 64 by 64, has its last
// pixel at 256 + 63 * 512 + 63 = 32575 and shares its rows with an image at offset 0 that is up to
// 256 wide.
PidEntry EntryAt(uint32_t offset, uint32_t width, uint32_t height, TextureId id) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = width;
    entry.height = height;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = id;
    return entry;
}

// What the texture add does for one image: place it and describe it in the directory.
bool AddImage(PidUpdate& update, PackerRole role, TextureId id, int width, int height) {
    // Without a placement the directory stays as it was and the caller gets false; one test places
    // images until this happens to count how many fit.
    auto placement = update.PlaceImage(role, width, height, ImageOf(id, width, height));
    if (!placement)
        return false;
    update.Directory().entries.push_back(EntryAt(static_cast<uint32_t>(placement->offset),
                                                 static_cast<uint32_t>(width),
                                                 static_cast<uint32_t>(height), id));
    return true;
}

// No two entries share a byte, and every entry whose id is listed shows its image in the SWP.
void ExpectEntriesIntactAndApart(const PidDirectory& directory, const std::vector<uint8_t>& swp,
                                 const std::set<TextureId>& placedIds) {
    // One slot for each SWP byte, holding the index of the entry that claimed it, or -1 while it
    // is free.
    std::vector<int> owner(swp.size(), -1);
    for (size_t e = 0; e < directory.entries.size(); ++e) {
        const PidEntry& entry = directory.entries[e];
        // A packing record sits among the entries but describes no image, so its offset and height
        // must not claim bytes.
        if (IsPackingRecord(entry))
            continue;
        // Has to come before the loops, which index owner and swp without a bounds check.
        ASSERT_LE(EntryExtent(entry), static_cast<int64_t>(swp.size())) << "entry " << e;
        for (uint32_t y = 0; y < entry.height; ++y) {
            for (uint32_t x = 0; x < entry.width; ++x) {
                // Claims just the width of each row and not the rest of the pitch, so entries side
                // by side in a block do not count as overlapping.
                size_t at = entry.swpOffset + y * entry.pitch + x;
                ASSERT_EQ(owner[at], -1) << "entries " << owner[at] << " and " << e << " overlap";
                owner[at] = static_cast<int>(e);
                // The level's original entries have no image from PixelOf behind them, so they are
                // checked for overlap alone.
                if (placedIds.count(entry.id)) {
                    ASSERT_EQ(swp[at], PixelOf(entry.id, static_cast<int>(x), static_cast<int>(y)))
                        << "entry " << e;
                }
            }
        }
    }
}

// Ends the update and saves what it changes, as the texture save does.
bool EndAndSave(PidUpdate& update, const Level& level, bool withSpz = true) {
    // Works in two stages: ending the update fills textures, and SaveLevelChange then writes the
    // files. False can come from either stage.
    TextureFilesChange textures;
    if (!EndPidUpdate(update, withSpz, textures).Ok())
        return false;
    // The scene and GRF paths name files that Level never creates; the change handed over holds
    // texture files only. An empty SPZ path goes with a level that has none.
    LevelFiles files{
        "level",     level.Dir().File("level.scn"), level.Dir().File("level.grf"), level.pid(),
        level.swp(), withSpz ? level.spz() : ""};
    LevelChange change;
    AddTextureFilesChange(files, std::move(textures), change);
    return SaveLevelChange(files, change, LevelSaveSetup{.backup = {.enabled = false}}).Saved();
}

TEST(PidUpdate, BeginRefusesMissingOrForeignFilesAndChangesNothing) {
    Level level(DirectoryWith(0x400000, 0x20000), 2 * kBlock);
    auto before = level.Snapshot();
    // The foreign PID is the level's own SPZ, a file that exists and can be read but is no PID.
    struct Case {
        const char* name;
        std::string pid, swp;
        PidUpdateStatus status;
    } cases[] = {
        {"missing pid", level.Dir().File("none.pid"), level.swp(), PidUpdateStatus::PidUnreadable},
        {"foreign pid", level.spz(), level.swp(), PidUpdateStatus::PidUnreadable},
        {"missing swp", level.pid(), level.Dir().File("none.swp"), PidUpdateStatus::SwpUnwritable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PidUpdate update;
        PidUpdateResult result = BeginPidUpdate(update, c.pid, c.swp);
        EXPECT_EQ(result.status, c.status);
        EXPECT_FALSE(result.detail.empty());
        EXPECT_FALSE(update.IsOpen());
        TextureFilesChange change;
        // A refused begin leaves nothing to end, and ending it reports NotOpen instead of
        // producing a change.
        EXPECT_EQ(EndPidUpdate(update, true, change).status, PidUpdateStatus::NotOpen);
    }
    // Also shows that trying the missing paths did not create them.
    EXPECT_EQ(level.Snapshot(), before);
}

// Adding to pages that end before the directory's last texture would pad the missing part with
// zeros and make a damaged level look whole.
TEST(PidUpdate, PagesShorterThanTheDirectorySaysAreRefused) {
    // The entry's last pixel is at 131072 + 255 * 512 + 255 = 261887, but the SWP stops after
    // 131072 + 1000 = 132072 bytes, the number the message must give.
    Level level(DirectoryWith(0x400000, 0, {EntryAt(kBlock, 256, 256, 1)}), kBlock + 1000);
    auto before = level.Snapshot();
    PidUpdate update;
    PidUpdateResult result = BeginPidUpdate(update, level.pid(), level.swp());
    EXPECT_EQ(result.status, PidUpdateStatus::SwpTooShort);
    EXPECT_NE(result.detail.find("holds 132072 bytes"), std::string::npos) << result.detail;
    EXPECT_FALSE(update.IsOpen());
    EXPECT_EQ(level.Snapshot(), before);
}

// The same check for a save that adds no texture, which reads the files without opening them
// for writing; a packing record is no texture.
TEST(PidUpdate, CheckingThePagesWithoutAnUpdate) {
    struct Case {
        const char* name;
        uint64_t swpSize;
        PidUpdateStatus status;
    };
    // The packing record lists 64 pages, far more than the SWP holds, so the whole case would fail
    // if it were measured like a texture.
    const std::vector<PidEntry> entries = {EntryAt(kBlock, 256, 256, 1), MakePackingRecord(0, 64)};
    for (const Case& c : std::vector<Case>{
             {"whole", kBlock + 512 * 256, PidUpdateStatus::Ok},
             {"short", kBlock + 1000, PidUpdateStatus::SwpTooShort},
         }) {
        SCOPED_TRACE(c.name);
        Level level(DirectoryWith(0x400000, 0, entries), c.swpSize);
        auto before = level.Snapshot();
        EXPECT_EQ(CheckTexturePages(level.pid(), level.swp()).status, c.status);
        EXPECT_EQ(level.Snapshot(), before);
    }
    // Both files are bad here: the PID is cut to 10 bytes and the SWP ends where the entry begins.
    // The PID's status is the one reported.
    Level level(DirectoryWith(0x400000, 0, entries), kBlock);
    std::filesystem::resize_file(level.pid(), 10);
    EXPECT_EQ(CheckTexturePages(level.pid(), level.swp()).status, PidUpdateStatus::PidUnreadable);
    // A missing SWP counts as too short in this check, whereas BeginPidUpdate reports it as
    // SwpUnwritable.
    Level whole(DirectoryWith(0x400000, 0, entries), kBlock + 512 * 256);
    std::filesystem::remove(whole.swp());
    EXPECT_EQ(CheckTexturePages(whole.pid(), whole.swp()).status, PidUpdateStatus::SwpTooShort);
}

TEST(PidUpdate, UpdateWithoutImagesKeepsAWholeSwpAndTellsTheSpzItsLength) {
    // 0x20001 is one byte past the first block, so the used space rounds up to two blocks.
    Level level(DirectoryWith(0x400000, 0x20001), 2 * kBlock);
    auto swpBefore = test::ReadFileBytes(level.swp());
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    ASSERT_TRUE(EndAndSave(update, level));

    // The SWP is already whole blocks and gets no pages, so its bytes must stay. The SPZ's length
    // becomes 0x00040000, or 262144, and its signature is kept.
    EXPECT_EQ(test::ReadFileBytes(level.swp()), swpBefore);
    EXPECT_EQ(test::ReadFileBytes(level.spz()),
              (std::vector<uint8_t>{0x00, 0x00, 0x04, 0x00, 'S', 'Z', 'D', 'D'}));
    EXPECT_EQ(GetLastWriteTime(level.swp()), GetLastWriteTime(level.spz()));
    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, level.pid()));
    EXPECT_TRUE(directory.entries.empty()) << "no packing record without pages";
    EXPECT_EQ(directory.primaryUsed, 2 * kBlock) << "the used primary space rounded up";
}

TEST(PidUpdate, PadsTheSwpToWholeBlocksWithALastByteOfFF) {
    // One byte over a block: the padding is 131071 bytes, made up of 131070 zeros and the closing
    // FF.
    Level level(DirectoryWith(0x400000, 0), kBlock + 1);
    auto before = test::ReadFileBytes(level.swp());
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    ASSERT_TRUE(EndAndSave(update, level));

    auto after = test::ReadFileBytes(level.swp());
    ASSERT_EQ(after.size(), static_cast<size_t>(2 * kBlock));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    EXPECT_EQ(after.back(), 0xFF);
    EXPECT_TRUE(
        std::all_of(after.begin() + kBlock + 1, after.end() - 1, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(ReadSpzSwpLength(level.spz()), 2 * kBlock);
}

TEST(PidUpdate, LevelWithoutSpzKeepsItsSwpTime) {
    // With whole blocks and no images there is nothing to write to the SWP, and no SPZ whose time
    // it would have to match.
    Level level(DirectoryWith(0x400000, 0), 2 * kBlock, /*withSpz=*/false);
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    ASSERT_TRUE(EndAndSave(update, level, /*withSpz=*/false));
    EXPECT_EQ(GetLastWriteTime(level.swp()), kOldTime);
    EXPECT_FALSE(std::filesystem::exists(level.spz()));
}

// Two updates in a row: the second takes up the primary packer's pages from the packing record
// the first left, and no image of either lands on another.
TEST(PidUpdate, SecondUpdateContinuesThePrimaryPagesWithoutOverlap) {
    const uint32_t primarySize = 20 * kBlock;
    // The used space ends 100 bytes into the second block, so the primary pages start at the
    // third, 2 * kBlock.
    PidDirectory original = DirectoryWith(primarySize, kBlock + 100,
                                          {EntryAt(0, 256, 256, 1), EntryAt(256, 64, 64, 2)});
    Level level(original, 2 * kBlock);
    std::set<TextureId> placed;
    TextureId nextId = 100;

    // Captures by reference, so ids and the set of placed images carry over from one run to the
    // next. A failed ASSERT leaves just this lambda, not the test.
    auto runUpdate = [&](int firstImages, int secondImages) {
        PidUpdate update;
        ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
        const int sizes[] = {128, 64, 32, 16, 8, 96};
        for (int i = 0; i < firstImages; ++i) {
            // Heights of size / 2 + 1, such as 128 by 65 or 8 by 5, keep most images from being
            // square or a power of two high.
            int size = sizes[i % 6];
            ASSERT_TRUE(AddImage(update, PackerRole::First, nextId, size, size / 2 + 1));
            placed.insert(nextId++);
        }
        for (int i = 0; i < secondImages; ++i) {
            // Set again before each chain of sizes, so that no chain goes on with the pair of the
            // one before.
            update.MipPairs() = MipPairRule{.separateMipPairs = true, .firstImagePair = -1};
            for (int size = 256; size >= 32; size /= 2)
                ASSERT_TRUE(AddImage(update, PackerRole::Second, nextId, size, size));
            // The four sizes 256, 128, 64 and 32 share one id, which moves on after the last.
            // PixelOf does not depend on the size, so each of them can still be checked.
            placed.insert(nextId++);
        }
        ASSERT_TRUE(EndAndSave(update, level));
    };

    runUpdate(9, 1);
    PidDirectory afterFirst;
    ASSERT_TRUE(ReadPid(afterFirst, level.pid()));
    ASSERT_TRUE(FindPackingRecord(afterFirst));
    const PidEntry record = *FindPackingRecord(afterFirst);
    EXPECT_EQ(record.swpOffset, 2 * kBlock) << "the used primary space rounded up";
    // The record's height holds the number of pages and its offset the start of the first.
    EXPECT_EQ(record.height, 2u);
    EXPECT_EQ(record.paletteIndex, 0);
    EXPECT_EQ(afterFirst.primaryUsed, 3 * kBlock);

    runUpdate(14, 1);
    PidDirectory afterSecond;
    ASSERT_TRUE(ReadPid(afterSecond, level.pid()));
    ASSERT_TRUE(FindPackingRecord(afterSecond));
    // The start must not move although primaryUsed has grown since; otherwise the second update
    // would not continue the same pages.
    EXPECT_EQ(FindPackingRecord(afterSecond)->swpOffset, 2 * kBlock);
    EXPECT_GE(FindPackingRecord(afterSecond)->height, 2u);
    // The second update replaces the first one's record instead of adding another.
    EXPECT_EQ(
        std::count_if(afterSecond.entries.begin(), afterSecond.entries.end(), IsPackingRecord), 1);

    auto swp = test::ReadFileBytes(level.swp());
    EXPECT_EQ(swp.size() % kBlock, 0u);
    EXPECT_EQ(ReadSpzSwpLength(level.spz()), swp.size());
    ExpectEntriesIntactAndApart(afterSecond, swp, placed);
    // The level's own pixels are untouched.
    EXPECT_EQ(swp[0], 5);
    EXPECT_EQ(swp[1], static_cast<uint8_t>(13 + 5));
}

TEST(PidUpdate, SecondPackerStartsAfterThePrimarySpaceAndEveryEntry) {
    struct Case {
        const char* name;
        uint32_t primarySize;
        std::vector<PidEntry> entries;
        // The larger of the primary space and the furthest end of an entry, rounded up to a block.
        // An entry 8 by 2 at 5 * kBlock ends inside the sixth block and gives 6 * kBlock; one that
        // ends exactly at 2 * kBlock is not pushed a block further.
        int64_t expectedStart;
    } cases[] = {
        {"primary space is larger", 4 * kBlock, {EntryAt(0, 8, 8, 1)}, 4 * kBlock},
        {"an entry reaches further", 4 * kBlock, {EntryAt(5 * kBlock, 8, 2, 1)}, 6 * kBlock},
        {"entry ends on a block", kBlock, {EntryAt(kBlock, 512, 256, 1)}, 2 * kBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The SWP is as long as the expected start, which covers every entry, so the update is not
        // refused as too short.
        Level level(DirectoryWith(c.primarySize, 0, c.entries), c.expectedStart);
        PidUpdate update;
        ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
        EXPECT_EQ(update.Packer(PackerRole::Second).NextBlockOffset(), c.expectedStart);
        EXPECT_NE(&update.Packer(PackerRole::First), &update.Packer(PackerRole::Second));
        update.Abandon();
    }
}

// A packing record that lists more pages than the primary space holds cannot come from an
// update; it is refused at once instead of growing pages without end.
TEST(PidUpdate, RefusesAPackingRecordBeyondThePrimarySpace) {
    struct Case {
        uint32_t primarySize;
        uint32_t recordedPages;
        bool accepted;
    } cases[] = {
        {6 * kBlock, 4, true},  // 4 blocks after the start: 4 pages
        {6 * kBlock, 5, false}, // an odd count needs a whole pair more
        {6 * kBlock, 6, false},          {2 * kBlock, 2, false}, // limit below the start
        {0xFFFFFFFF, 0xFFFFFFFF, false}, {0xFFFFFFFF, 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recordedPages);
        // The entry and the record share the offset 2 * kBlock, so the 8 by 8 entry takes the
        // first cell of the first recorded page.
        PidDirectory directory = DirectoryWith(
            c.primarySize, 0,
            {EntryAt(2 * kBlock, 8, 8, 1), MakePackingRecord(2 * kBlock, c.recordedPages)});
        Level level(directory, 3 * kBlock);
        auto before = level.Snapshot();
        PidUpdate update;
        PidUpdateResult result = BeginPidUpdate(update, level.pid(), level.swp());
        if (!c.accepted) {
            EXPECT_EQ(result.status, PidUpdateStatus::PackingRecordTooLarge);
            EXPECT_NE(result.detail.find("packing record"), std::string::npos) << result.detail;
            EXPECT_FALSE(update.IsOpen());
            EXPECT_EQ(level.Snapshot(), before);
            // A refused update is not open, so there are no packers to look at.
            continue;
        }
        ASSERT_TRUE(result.Ok()) << result.detail;
        PagedTexturePacker& first = update.Packer(PackerRole::First);
        // Pages come in pairs, so an odd count rounds up: 5 would become 6. The count 0xFFFFFFFF
        // would wrap to 0 in this sum, but that case is refused above.
        EXPECT_EQ(first.PageCount(), (c.recordedPages + 1) / 2 * 2);
        EXPECT_EQ(first.FirstPageOffset(), 2 * kBlock);
        EXPECT_TRUE(first.Page(0).IsUsed(0, 0)) << "the entry's cell is taken";
        EXPECT_FALSE(first.Page(0).IsUsed(1, 0));
        // The record leaves the directory while the update is open; its pages now live in the
        // packer.
        EXPECT_FALSE(FindPackingRecord(update.Directory())) << "taken off the directory";
        update.Abandon();
    }
}

// With no end to the primary space, an unlimited primary packer and a second packer would grow
// into each other's blocks; one packer serves both and no image lands on another or on the
// level's entries, wherever they lie.
TEST(PidUpdate, UnlimitedPrimarySpaceUsesOnePackerForBoth) {
    PidDirectory directory =
        DirectoryWith(0xFFFFFFFF, kBlock,
                      {EntryAt(0, 256, 200, 1), EntryAt(kBlock + 256, 64, 64, 2),
                       EntryAt(3 * kBlock, 256, 256, 3)});
    Level level(directory, 4 * kBlock);
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    EXPECT_EQ(&update.Packer(PackerRole::First), &update.Packer(PackerRole::Second));
    EXPECT_FALSE(update.Packer(PackerRole::First).HasLimit());
    // The third entry lies in the fourth block, well past primaryUsed, so the start follows the
    // entries and not the used space.
    EXPECT_EQ(update.Packer(PackerRole::First).NextBlockOffset(), 4 * kBlock)
        << "after every entry";
    std::set<TextureId> placed;
    for (TextureId id = 10; id < 40; ++id) {
        // Even and odd ids alternate between separate and shared mip pairs, and every third id
        // goes through the First role, so the one packer gets a mix of requests.
        update.MipPairs() = MipPairRule{.separateMipPairs = id % 2 == 0, .firstImagePair = -1};
        PackerRole role = id % 3 == 0 ? PackerRole::First : PackerRole::Second;
        // Sides run from 8 to 256 and the height is one step ahead of the width: id 10 gives 128
        // by 256, id 11 gives 256 by 8.
        ASSERT_TRUE(AddImage(update, role, id, 8 << (id % 6), 8 << ((id + 1) % 6)));
        placed.insert(id);
    }
    ASSERT_TRUE(EndAndSave(update, level));
    PidDirectory after;
    ASSERT_TRUE(ReadPid(after, level.pid()));
    ExpectEntriesIntactAndApart(after, test::ReadFileBytes(level.swp()), placed);
}

// Running out of space is found while images are placed, before any file is touched; the
// update is then abandoned and every file stays as it was.
TEST(PidUpdate, AbandonedUpdateLeavesEveryFileAsItWas) {
    // One of five blocks is used, leaving four for primary pages. The 7 odd bytes mean that a save
    // would have to pad the SWP, which the snapshot would show.
    Level level(DirectoryWith(5 * kBlock, kBlock), 3 * kBlock + 7);
    auto before = level.Snapshot();
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    int placed = 0;
    while (AddImage(update, PackerRole::First, 50, 256, 256))
        ++placed;
    EXPECT_EQ(placed, 4) << "four blocks after the start hold four pages";
    // The second packer lies after the primary space, so it still has room when the first is full.
    EXPECT_TRUE(AddImage(update, PackerRole::Second, 51, 256, 256));
    update.Abandon();
    EXPECT_FALSE(update.IsOpen());
    EXPECT_EQ(level.Snapshot(), before);
}

TEST(PidUpdate, AnSpzThatCannotBeWrittenStopsTheSaveBeforeAnyWrite) {
    // The level is made without an SPZ so that a directory can take its path, while EndAndSave is
    // still told that there is one.
    Level level(DirectoryWith(5 * kBlock, kBlock), 2 * kBlock + 7, /*withSpz=*/false);
    std::filesystem::create_directory(level.spz()); // cannot be opened as a file
    auto before = level.Snapshot();
    PidUpdate update;
    ASSERT_TRUE(BeginPidUpdate(update, level.pid(), level.swp()).Ok());
    ASSERT_TRUE(AddImage(update, PackerRole::First, 60, 64, 64));
    EXPECT_FALSE(EndAndSave(update, level));
    // The update is closed even though the save failed, so it cannot be ended a second time.
    EXPECT_FALSE(update.IsOpen());
    EXPECT_EQ(level.Snapshot(), before);
}

} // namespace
} // namespace ardunel
