/*
 * Checks how texture directories are parsed, serialised and edited, and how palettes get their
 * tags and keys. MakePidFile lays out the expected bytes by itself, so ParsePid and SerializePid
 * are each held against a layout neither of them produced. The parsed PidDirectory is then the
 * shared state that the palette, entry and tag helpers read or change. Palette tags travel in the
 * mipInfo of entries: parsing recovers them from there, and AssignPaletteTags writes them back.
 */
#include "base/byte_writer.h"
#include "formats/textures/palette_pairs.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

// A texture directory laid out field by field, independent of the writer under test.
struct RawPalette {
    // Bytes the record takes: four 32-bit fields and four bytes per colour, so 16 + 4n. It is set
    // apart from the colours so that a test can make it wrong.
    uint32_t sizeField;
    std::vector<uint8_t> colours;
    uint32_t key;
    uint32_t reserved;
};

// One entry record of 14 fields of 32 bits, 56 bytes in all, which is also the value of field 0.
// The tests below change field 10, the palette index, and field 13, the mipInfo.
struct RawEntry {
    uint32_t fields[14];
};

std::vector<uint8_t> MakePidFile(const std::vector<RawPalette>& palettes,
                                 const std::vector<RawEntry>& entries, uint32_t primarySize,
                                 uint32_t primaryUsed, uint32_t fixedField = 16) {
    ByteWriter w;
    w.U32(0x130);
    w.U32(fixedField);
    // The entries follow palettes of varying length, so their offset is known only once the
    // palettes are written. With TwoPalettes it becomes 32 + 24 + 20 = 76.
    size_t entryTable = w.Reserve32();
    w.U32(static_cast<uint32_t>(entries.size()));
    w.U32(32); // palette table offset
    w.U32(static_cast<uint32_t>(palettes.size()));
    w.U32(primarySize);
    w.U32(primaryUsed);
    for (const RawPalette& p : palettes) {
        w.U32(p.sizeField);
        w.U32(static_cast<uint32_t>(p.colours.size() / 4));
        w.U32(p.key);
        w.Raw(p.colours);
        w.U32(p.reserved);
    }
    w.Patch32(entryTable, static_cast<uint32_t>(w.Size()));
    for (const RawEntry& e : entries)
        for (uint32_t field : e.fields)
            w.U32(field);
    return w.Bytes();
}

//                          size swp     w    h    pitch bpp r  transp r  occl  pal r  id mipInfo
const RawEntry kFullLevel = {{56, 0x20000, 64, 64, 512, 8, 0, 8, 0, 0, 1, 0, 0xCAFE, 0}};
// The mipInfo holds the palette tag in its top 12 bits and two 10-bit sizes below: tag 0x0B1 with
// 32 and 32 gives 0x0B108020. The full level above has 0 there and so carries no tag.
const RawEntry kSmallLevel = {
    {56, 0x20040, 32, 32, 512, 8, 0, 8, 0, 0, 1, 0, 0xCAFE, (0x0B1u << 20) | (32 << 10) | 32}};
const RawEntry kOtherPaletteLevel = {{56, 0x20100, 16, 16, 512, 8, 0, 0, 0, 0x02000000, 0, 0,
                                      0xBEEF, (0x076u << 20) | (16 << 10) | 16}};

std::vector<RawPalette> TwoPalettes() {
    return {{16 + 8, {1, 2, 3, 0, 4, 5, 6, 0}, 0x0000D0A7, 0},
            {16 + 4, {9, 9, 9, 0}, 0x00DD311F, 0}};
}

// The header is eight fields of 32 bits. With no palettes and no entries, both table offsets are
// 32, the end of the file.
TEST(PidDirectory, EmptyDirectoryIsAHeaderAlone) {
    PidDirectory directory;
    directory.primarySize = 0x400000;
    directory.primaryUsed = 0x20000;
    EXPECT_EQ(SerializePid(directory), MakePidFile({}, {}, 0x400000, 0x20000));
    EXPECT_EQ(SerializePid(directory).size(), 32u);
}

TEST(PidDirectory, ReadsEveryFieldAndWritesTheSameBytesBack) {
    auto file = MakePidFile(TwoPalettes(), {kFullLevel, kSmallLevel, kOtherPaletteLevel}, 0x200000,
                            0x40000);
    PidDirectory directory;
    ASSERT_TRUE(ParsePid(directory, file));
    EXPECT_EQ(directory.primarySize, 0x200000u);
    EXPECT_EQ(directory.primaryUsed, 0x40000u);
    ASSERT_EQ(directory.palettes.size(), 2u);
    EXPECT_EQ(directory.palettes[0].count, 2u);
    EXPECT_EQ(directory.palettes[0].key, 0x0000D0A7u);
    EXPECT_EQ(directory.palettes[0].colours, (std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0}));
    ASSERT_EQ(directory.entries.size(), 3u);
    const PidEntry& small = directory.entries[1];
    EXPECT_EQ(small.swpOffset, 0x20040u);
    EXPECT_EQ(small.width, 32u);
    EXPECT_EQ(small.pitch, 512u);
    EXPECT_EQ(small.transparency, 8u);
    EXPECT_EQ(small.paletteIndex, 1);
    EXPECT_EQ(small.id, 0xCAFEu);
    EXPECT_EQ(directory.entries[2].occlusion, 0x02000000u);

    // Comparing whole files also covers the fields not checked one by one above.
    EXPECT_EQ(SerializePid(directory), file);
}

// The writer puts its own constants where a foreign file had others: 16 at offset 4, each
// palette's size as 16 + 4n, the palette table at 32 and the entries right after it.
TEST(PidDirectory, WriterNormalisesTheFieldsReadersIgnore) {
    auto palettes = TwoPalettes();
    // A reader that stepped over the first palette by this size would miss the second one; the
    // step has to come from the colour count.
    palettes[0].sizeField = 999;
    auto foreign = MakePidFile(palettes, {kFullLevel}, 1, 2, /*fixedField=*/77);
    PidDirectory directory;
    ASSERT_TRUE(ParsePid(directory, foreign));
    EXPECT_EQ(SerializePid(directory), MakePidFile(TwoPalettes(), {kFullLevel}, 1, 2));
}

TEST(PidDirectory, EntryTableIsFoundThroughItsOffset) {
    auto file = MakePidFile({}, {kFullLevel}, 0, 0);
    // Move the entry table 8 bytes further and point the header there.
    file.insert(file.begin() + 32, 8, 0xAA);
    // Offset 8 holds the entry table offset in little-endian order. It was 32, so changing the low
    // byte is enough, and the 0xAA filler would show up in the entry if the offset were ignored.
    file[8] = 40;
    PidDirectory directory;
    ASSERT_TRUE(ParsePid(directory, file));
    ASSERT_EQ(directory.entries.size(), 1u);
    EXPECT_EQ(directory.entries[0].swpOffset, 0x20000u);
}

TEST(PidDirectory, RefusesForeignAndTruncatedFilesAndStaysEmpty) {
    auto valid = MakePidFile(TwoPalettes(), {kFullLevel, kSmallLevel}, 0x200000, 0x40000);
    // Offsets 0, 8, 12 and 20 are the version, entry table offset, entry count and palette count;
    // 36 is the colour count of the first palette, whose record starts at 32. Some values would
    // pass a bounds check done in 32 bits: 0xFFFFFFF0 plus two entries of 56 bytes wraps to 96,
    // inside this file of 188 bytes, and 16 + 4 * 0x3FFFFFFF wraps to 12.
    auto with = [&](size_t offset, uint32_t value) {
        auto file = valid;
        ByteWriter field;
        field.U32(value);
        std::copy(field.Bytes().begin(), field.Bytes().end(), file.begin() + long(offset));
        return file;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    } cases[] = {
        {"other version", with(0, 0x131)},
        {"shorter than a header", std::vector<uint8_t>(valid.begin(), valid.begin() + 31)},
        {"entry table cut", std::vector<uint8_t>(valid.begin(), valid.end() - 1)},
        {"entry count too large", with(12, 0x10000000)},
        {"entry table beyond the end", with(8, 0xFFFFFFF0)},
        {"palette count too large", with(20, 0x40000000)},
        {"palette colour count too large", with(36, 0x3FFFFFFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PidDirectory directory;
        // Filled beforehand, so that the comparison below shows a failed parse clears old
        // contents.
        directory.primarySize = 5;
        directory.entries.resize(3);
        EXPECT_FALSE(ParsePid(directory, c.file));
        EXPECT_EQ(directory, PidDirectory{});
    }
}

TEST(PidDirectory, RecoversPaletteTagsFromTheFirstSmallerMipLevel) {
    RawEntry laterSmall = kSmallLevel;
    laterSmall.fields[13] = (0x333u << 20) | 1;
    RawEntry badPalette = kSmallLevel;
    badPalette.fields[10] = 7; // no such palette
    auto palettes = TwoPalettes();
    palettes.push_back({16, {}, 0, 0}); // used by no entry
    // The entry with palette 7 comes first and must be passed over without harm. For palette 1 the
    // full level has no tag, the next small level gives 0x0B1, and the later 0x333 must not
    // replace it. Palette 2 is used by no entry and stays without a tag.
    auto file = MakePidFile(
        palettes, {badPalette, kFullLevel, kSmallLevel, laterSmall, kOtherPaletteLevel}, 0, 0);
    PidDirectory directory;
    ASSERT_TRUE(ParsePid(directory, file));
    EXPECT_EQ(directory.palettes[0].tag, 0x076u);
    EXPECT_EQ(directory.palettes[1].tag, 0x0B1u);
    EXPECT_FALSE(directory.palettes[2].tag);
}

TEST(PidDirectory, WritesAtomicallyAndReadsBack) {
    test::TempDir dir;
    PidDirectory directory;
    ASSERT_TRUE(ParsePid(directory, MakePidFile(TwoPalettes(), {kFullLevel}, 0x200000, 0)));
    std::string path = dir.File("level-130.pid");
    ASSERT_TRUE(WritePid(directory, path));
    PidDirectory again;
    ASSERT_TRUE(ReadPid(again, path));
    EXPECT_EQ(again, directory);
    // The folder does not exist, and the writer reports failure instead of creating it.
    EXPECT_FALSE(WritePid(directory, dir.File("missing/level-130.pid")));
    EXPECT_FALSE(ReadPid(again, dir.File("missing.pid")));
    // The directory still held the earlier contents, so a failed read must empty it.
    EXPECT_EQ(again, PidDirectory{});
}

// A palette is shared only when all its bytes match, the reserved ones included, and its length
// too: the one-colour prefix of an existing palette gets a place of its own. The returned index is
// what an entry would refer to, and a new palette starts with key 0.
TEST(PidDirectory, IdenticalPalettesAreShared) {
    PidDirectory directory;
    const std::vector<uint8_t> a = {1, 2, 3, 0, 4, 5, 6, 0};
    const std::vector<uint8_t> sameColoursOtherReserved = {1, 2, 3, 1, 4, 5, 6, 0};
    const std::vector<uint8_t> prefix = {1, 2, 3, 0};
    EXPECT_EQ(FindOrAddPalette(directory, a), 0);
    EXPECT_EQ(FindOrAddPalette(directory, a), 0);
    EXPECT_EQ(FindOrAddPalette(directory, sameColoursOtherReserved), 1);
    EXPECT_EQ(FindOrAddPalette(directory, prefix), 2);
    ASSERT_EQ(directory.palettes.size(), 3u);
    EXPECT_EQ(directory.palettes[2].count, 1u);
    EXPECT_EQ(directory.palettes[2].key, 0u);
}

TEST(PidDirectory, RemovesEveryEntryOfAnIdKeepingTheOthersInOrder) {
    PidDirectory directory;
    for (TextureId id : {5u, 7u, 5u, 9u, 5u}) {
        PidEntry entry;
        entry.id = id;
        // The offset serves as a mark of the original position, so the survivors, ids 7 and 9, can
        // be recognised as 1 and 3.
        entry.swpOffset = static_cast<uint32_t>(directory.entries.size());
        directory.entries.push_back(entry);
    }
    EXPECT_TRUE(HasTexture(directory, 5));
    RemoveEntriesWithId(directory, 5);
    EXPECT_FALSE(HasTexture(directory, 5));
    ASSERT_EQ(directory.entries.size(), 2u);
    EXPECT_EQ(directory.entries[0].swpOffset, 1u);
    EXPECT_EQ(directory.entries[1].swpOffset, 3u);
}

TEST(PidDirectory, EntryExtentEndsAtTheLastPixel) {
    PidEntry entry;
    entry.swpOffset = 1000;
    entry.width = 64;
    entry.height = 4;
    entry.pitch = 512;
    // The last row counts for its width, not its whole pitch: 1000 + 3 * 512 + 64 = 2600.
    EXPECT_EQ(EntryExtent(entry), 1000 + 3 * 512 + 64);
    entry.swpOffset = 0xFFFFFF00;
    // Here the extent is 4328521024, which needs more than 32 bits.
    entry.height = 0x10000;
    EXPECT_GT(EntryExtent(entry), int64_t{0xFFFFFFFF}); // no wrap-around
}

TEST(PaletteTags, TableFollowsItsRules) {
    ASSERT_EQ(kPalettePairs.size(), 98u);
    const std::pair<size_t, PalettePair> fixed[] = {
        {0, {0x076, 0x0000D0A7}},  {1, {0x095, 0x00DD311F}},  {2, {0x0B1, 0x03D7372F}},
        {74, {0xCE1, 0x02EB093B}}, {75, {0xCE1, 0x03B15BDF}}, {97, {0xFD4, 0x00083FFB}}};
    for (auto [j, pair] : fixed) {
        EXPECT_EQ(kPalettePairs[j].tag, pair.tag) << j;
        EXPECT_EQ(kPalettePairs[j].key, pair.key) << j;
    }
    for (size_t j = 0; j < kPalettePairs.size(); ++j) {
        // A tag has to fit the 12 bits that mipInfo leaves for it.
        EXPECT_LT(kPalettePairs[j].tag, 0x1000u) << j;
        EXPECT_LT(kPalettePairs[j].key, 1u << 26) << j;
        if (j > 0) {
            // Equal neighbours are allowed, because a tag may have several keys: pairs 74 and 75
            // both have 0xCE1.
            EXPECT_LE(kPalettePairs[j - 1].tag, kPalettePairs[j].tag) << j;
        }
    }
}

TEST(PaletteTags, EveryPaletteGetsItsPairAndMipLevelsCarryTheTag) {
    PidDirectory directory;
    // Two palettes more than the table has pairs, so the assignment must start over: palette 98
    // gets pair 0 and palette 99 gets pair 1. The key and reserved values are stale on purpose and
    // must be overwritten.
    for (int i = 0; i < 100; ++i) {
        PidPalette palette;
        palette.count = 1;
        palette.colours = {static_cast<uint8_t>(i), 0, 0, 0};
        palette.key = 0xFFFFFFFF;
        palette.reserved = 77;
        directory.palettes.push_back(palette);
    }
    auto entry = [](int32_t palette, uint32_t mipInfo) {
        PidEntry e;
        e.paletteIndex = palette;
        e.mipInfo = mipInfo;
        return e;
    };
    // The cases are a full level, a smaller level with an old tag, a level whose palette lies past
    // the table's end, and two entries without a usable palette: -1, and 100, one past the last.
    directory.entries = {entry(1, 0), entry(1, (0xABCu << 20) | (32 << 10) | 32),
                         entry(98, (0x001u << 20) | (16 << 10) | 16), entry(-1, 0x12345),
                         entry(100, 0x12345)};
    AssignPaletteTags(directory);

    EXPECT_EQ(directory.palettes[98].tag, directory.palettes[0].tag);
    EXPECT_EQ(directory.palettes[98].key, directory.palettes[0].key);
    EXPECT_EQ(directory.palettes[99].key, kPalettePairs[1].key);
    EXPECT_EQ(directory.palettes[5].key, kPalettePairs[5].key);
    EXPECT_EQ(directory.palettes[5].reserved, 0u);

    // A mipInfo of 0 stays 0 although the palette has a tag.
    EXPECT_EQ(directory.entries[0].mipInfo, 0u);
    // The old tag 0xABC gives way to that of pair 1, and the 20 bits below it are kept.
    EXPECT_EQ(directory.entries[1].mipInfo, (kPalettePairs[1].tag << 20) | (32 << 10) | 32);
    EXPECT_EQ(directory.entries[2].mipInfo, (kPalettePairs[0].tag << 20) | (16 << 10) | 16);
    EXPECT_EQ(directory.entries[3].mipInfo, 0x12345u);
    EXPECT_EQ(directory.entries[4].mipInfo, 0x12345u);
}

} // namespace
} // namespace ardunel
