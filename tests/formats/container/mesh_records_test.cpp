/*
 * Pins down the byte layout of the records that describe a mesh in a geometry file. RecordCases
 * supplies a sample of each kind with closures that write it and read it back, so one test can
 * take them all through the same steps: write, check the size, read back, compare known words,
 * then cut the input short. Reading back alone would accept a writer and a reader that are wrong
 * in the same way; the known words at fixed offsets catch that. A second test covers colour bytes,
 * whose order differs between the two formats.
 */
#include "formats/container/mesh_records.h"
#include "scene_fixtures.h"

#include <bit>
#include <functional>
#include <gtest/gtest.h>
#include <span>
#include <utility>
#include <vector>

namespace ardunel {
namespace {

using test::WordAt;

// Known words are compared as integers, so a float field is expected by its bit pattern: 1.5f is
// 0x3FC00000.
uint32_t Bits(float value) {
    return std::bit_cast<uint32_t>(value);
}

// One record kind: a record with a distinct value in every field, how it is written, whether
// reading the written bytes gives it back, and words the known layout puts at fixed offsets.
struct RecordCase {
    const char* kind;
    size_t size;
    std::function<void(ByteWriter&)> write;
    std::function<bool(std::span<const uint8_t>)> readsBack;
    std::vector<std::pair<size_t, uint32_t>> knownWords;
    // For records read through a cursor: the bytes the fields need, one fewer failing the cursor.
    size_t readableFrom = 0;
};

// How the reader takes the record: through a cursor that stays at its start (PeekRecord) or
// moves past it (TakeRecord), or from bytes already checked (LoadRecord).
enum class ReadBy { Peek, Take, Load };

// Wraps one sample record into a RecordCase. The closures capture by value because they run after
// this function has returned. Here size is the full written size; readableFrom may be smaller, and
// 0 skips the short-input checks.
template <typename Record>
RecordCase Case(const char* kind, size_t size, Record record, ReadBy how,
                std::vector<std::pair<size_t, uint32_t>> knownWords, size_t readableFrom = 0) {
    auto readsBack = [=](std::span<const uint8_t> bytes) {
        // LoadRecord gets a bare pointer and no length, so the cases read this way leave
        // readableFrom at 0 and are not run on shortened bytes.
        if (how == ReadBy::Load)
            return LoadRecord<Record>(bytes.data()) == record;
        ByteCursor cursor(bytes);
        bool same = (how == ReadBy::Peek ? PeekRecord<Record>(cursor)
                                         : TakeRecord<Record>(cursor)) == record;
        // A peek must leave the cursor at 0 and a take must move it by the whole record, so the
        // position is tested along with the content.
        size_t end = how == ReadBy::Peek ? 0 : size;
        return same && cursor.Ok() && cursor.Position() == end;
    };
    return {kind,
            size,
            [=](ByteWriter& out) { WriteRecord(out, record); },
            readsBack,
            std::move(knownWords),
            readableFrom};
}

MaterialNameIds NameIds(uint32_t texture, uint32_t opacity, uint32_t bumpmap) {
    MaterialNameIds ids{};
    ids[material::kTextureColumn] = texture;
    ids[material::kOpacityColumn] = opacity;
    ids[material::kBumpmapColumn] = bumpmap;
    return ids;
}

std::vector<RecordCase> RecordCases() {
    const std::vector<MaterialNameIds> materials = {NameIds(0xA1, 0xA2, 0xA3),
                                                    NameIds(0xB1, 0xB2, 0xB3)};
    // In the mesh record the three fields fill only 12 of the 28 bytes. The word at 24 must be
    // written as zero, and a peek must succeed with the first 12 bytes alone.
    return {
        Case<MeshRecord>("mesh record", 28, {0x11, 0x80000002, 0x80000003}, ReadBy::Peek,
                         {{0, 0x11}, {4, 0x80000002}, {8, 0x80000003}, {24, 0}}, 12),
        Case<Geometry1Head>("format 1 head", 40,
                            {{1.5f, -2.5f, 3.25f}, 4, 5, 15, 8, {0x61, 0x62, 0x63}}, ReadBy::Take,
                            {{8, Bits(3.25f)}, {12, 4}, {16, 5}, {20, 15}, {28, 0x61}, {36, 0x63}},
                            40),
        Case<Geometry2Head>("format 2 head", 44,
                            {0x80000007, 1, 0x102030, {0.5f, -1.0f, 2.0f}, 9, 10, 11, 8, 12},
                            ReadBy::Take,
                            {{0, 0x80000007},
                             {4, 1},
                             {8, 0x102030},
                             {12, Bits(0.5f)},
                             {24, 9},
                             {28, 10},
                             {32, 11},
                             {36, 8},
                             {40, 12}},
                            44),
        Case<Geometry2Corner>("format 2 corner", 32,
                              {21, {0.25f, -0.5f, 0.75f}, {1.25f, 1.75f}, 22, 23}, ReadBy::Load,
                              {{0, 21},
                               {4, Bits(0.25f)},
                               {12, Bits(0.75f)},
                               {16, Bits(1.25f)},
                               {20, Bits(1.75f)},
                               {24, 22},
                               {28, 23}}),
        Case<Geometry2Polygon>("format 2 polygon", 40,
                               {31, 32, {-0.25f, 0.5f, -0.75f}, 6.5f, 33, 34, 35, 36}, ReadBy::Load,
                               {{0, 31},
                                {4, 32},
                                {8, Bits(-0.25f)},
                                {20, Bits(6.5f)},
                                {24, 33},
                                {28, 34},
                                {32, 35},
                                {36, 36}}),
        Case<MappingHead>("format 1 mapping head", 12, {0x80000004, 41, 42}, ReadBy::Take,
                          {{0, 0x80000004}, {4, 41}, {8, 42}}, 12),
        RecordCase{"material name ids",
                   24,
                   [=](ByteWriter& out) { WriteMaterialNameIds(out, materials); },
                   [=](std::span<const uint8_t> bytes) {
                       // Ids are stored by column, so the loader needs the material count, 2, to
                       // find them. Counting from 0, material m of column c lies at (c * 2 + m) *
                       // 4; the second bump map id, 0xB3, is at (2 * 2 + 1) * 4 = 20.
                       return LoadMaterialNameIds(bytes.data(), 2, 0) == materials[0] &&
                              LoadMaterialNameIds(bytes.data(), 2, 1) == materials[1];
                   },
                   // Texture ids first, then opacity, then bump map, a column each.
                   {{0, 0xA1}, {4, 0xB1}, {8, 0xA2}, {12, 0xB2}, {20, 0xB3}}},
    };
}

TEST(MeshRecords, EveryFieldIsWrittenAtItsOffsetAndReadBack) {
    for (const RecordCase& record : RecordCases()) {
        SCOPED_TRACE(record.kind);
        ByteWriter out;
        out.U8(0xEE); // a record starts where the writer stands, not at 0
        record.write(out);
        // Drops the marker byte, so that the offsets below count from the start of the record.
        std::vector<uint8_t> bytes(out.Bytes().begin() + 1, out.Bytes().end());
        // A wrong size has to end the test here, because the reads below use fixed offsets and
        // some take no length.
        ASSERT_EQ(bytes.size(), record.size);
        EXPECT_TRUE(record.readsBack(bytes));
        for (auto [offset, word] : record.knownWords)
            EXPECT_EQ(WordAt(bytes, offset), word) << "at offset " << offset;
        if (record.readableFrom != 0) {
            // Tests the exact edge: the mesh record reads from 12 bytes and fails on 11, the
            // format 1 head reads from 40 and fails on 39.
            EXPECT_TRUE(record.readsBack({bytes.data(), record.readableFrom}));
            EXPECT_FALSE(record.readsBack({bytes.data(), record.readableFrom - 1}));
        }
    }
}

TEST(MeshRecords, ColourBytesKeepTheirOrderInBothFormats) {
    const std::array<uint8_t, 3> colour = {0x12, 0x34, 0x56};
    // Format 1 gives each byte a word of its own and stores them last to first.
    EXPECT_EQ(Geometry1ColourWords(colour), (std::array<uint32_t, 3>{0x56, 0x34, 0x12}));
    EXPECT_EQ(Geometry1Colour({0x156, 0x34, 0x12}), colour); // only the low byte counts
    // Format 2 packs the bytes into one word, the first one highest: 0x12 << 16 | 0x34 << 8 |
    // 0x56. The top byte is written as zero and, as the next line shows with FF, ignored when
    // read.
    EXPECT_EQ(Geometry2ColourWord(colour), 0x123456u);
    EXPECT_EQ(Geometry2Colour(0xFF123456), colour);
}

} // namespace
} // namespace ardunel
