/*
 * Checks records whose byte layout is described by a RecordFormat: a size and a tuple of parts,
 * each with its offset. Compile-time checks must accept a sound description and reject faulty
 * ones. At run time the same description drives writing, loading from a pointer, and taking or
 * peeking through a cursor. Taking moves the cursor past the record, while peeking leaves it in
 * place.
 */
#include "base/record_fields.h"

#include <gtest/gtest.h>
#include <tuple>
#include <vector>

namespace ardunel {

// A record with every kind of part: numbers of each width, an array, unused bytes in the middle
// and at the end, and a fixed word.
struct SampleRecord {
    uint16_t kind = 0;
    uint8_t flag = 0;
    int32_t index = 0;
    std::array<float, 2> point{};
    uint32_t count = 0;

    // Lets the tests compare whole records in one expectation.
    bool operator==(const SampleRecord&) const = default;
};

template <> struct RecordFormat<SampleRecord> {
    static constexpr size_t kSize = 24;
    // The parts cover all 24 bytes without a hole: 0-1 kind, 2 flag, 3 unused, 4-7 index, 8-11
    // fixed word, 12-19 point, 20-23 count.
    static constexpr auto kParts = std::tuple{Field{0, &SampleRecord::kind},
                                              Field{2, &SampleRecord::flag},
                                              Zeros{3, 1},
                                              Field{4, &SampleRecord::index},
                                              Fixed{8, 0xCAFE},
                                              Field{12, &SampleRecord::point},
                                              Field{20, &SampleRecord::count}};
};

// Lends its members to the faulty descriptions below, and has a description of its own that omits
// `second`.
struct TwoWords {
    uint32_t first = 0;
    uint32_t second = 0;
};

struct WordThenUnused {
    uint32_t word = 0;
};

// Only the first 4 of the 8 bytes carry data, which makes the difference between taking and
// peeking visible.
template <> struct RecordFormat<WordThenUnused> {
    static constexpr size_t kSize = 8;
    static constexpr auto kParts = std::tuple{Field{0, &WordThenUnused::word}, Zeros{4, 4}};
};

// Descriptions with the faults the checks are there to catch.
struct Gap {};
struct Overlap {};
struct ShortOfSize {};
struct RepeatedMember {};

// Bytes 4 to 7 belong to no part, although the last part ends exactly at the size of 12.
template <> struct RecordFormat<Gap> {
    static constexpr size_t kSize = 12;
    static constexpr auto kParts =
        std::tuple{Field{0, &TwoWords::first}, Field{8, &TwoWords::second}};
};
// The unused bytes 0 to 5 run into the field at 4, although the parts again end at the stated
// size.
template <> struct RecordFormat<Overlap> {
    static constexpr size_t kSize = 8;
    static constexpr auto kParts = std::tuple{Zeros{0, 6}, Field{4, &TwoWords::second}};
};
// The parts follow each other properly but end at 8, leaving bytes 8 to 11 undescribed.
template <> struct RecordFormat<ShortOfSize> {
    static constexpr size_t kSize = 12;
    static constexpr auto kParts =
        std::tuple{Field{0, &TwoWords::first}, Field{4, &TwoWords::second}};
};
template <> struct RecordFormat<TwoWords> {
    static constexpr size_t kSize = 8;
    static constexpr auto kParts = std::tuple{Field{0, &TwoWords::first}, Zeros{4, 4}};
};
// The parts fill all 8 bytes, so the fill check cannot notice that `first` is named twice. That
// takes the separate check for distinct fields.
template <> struct RecordFormat<RepeatedMember> {
    static constexpr size_t kSize = 8;
    static constexpr auto kParts =
        std::tuple{Field{0, &TwoWords::first}, Field{4, &TwoWords::first}};
};

namespace {

// These are evaluated by the compiler, so a check that stops working breaks the build before a
// test can run.
static_assert(record_fields::PartsFillTheRecord<SampleRecord>());
static_assert(!record_fields::PartsFillTheRecord<Gap>());
static_assert(!record_fields::PartsFillTheRecord<Overlap>());
static_assert(!record_fields::PartsFillTheRecord<ShortOfSize>());
// TwoWords leaves its second member out of the description.
static_assert(record_fields::FieldCount<TwoWords>() == 1 &&
              record_fields::MemberCount<TwoWords>() == 2);
static_assert(!record_fields::FieldsAreDistinct<RepeatedMember>());
// The array counts as one member, and the unused byte and the fixed word are not members at all.
static_assert(record_fields::MemberCount<SampleRecord>() == 5);
// The last field starts at 20 and is 4 bytes long.
static_assert(record_fields::FieldsEnd<SampleRecord>() == 24);

// The integers other than index have different values in each of their bytes, so a swapped byte
// order would show.
const SampleRecord kSample = {
    .kind = 0x0102, .flag = 0x03, .index = -2, .point = {1.0f, -0.5f}, .count = 0x04050607};

// Written out by hand, so that reading and writing cannot agree on a shared mistake. For example,
// -2 is FFFFFFFE and 1.0f is 3F800000, both stored lowest byte first.
const std::vector<uint8_t> kSampleBytes = {0x02, 0x01, 0x03, 0x00, // kind, flag, unused byte
                                           0xFE, 0xFF, 0xFF, 0xFF, // index
                                           0xFE, 0xCA, 0x00, 0x00, // the fixed word
                                           0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xBF, // point
                                           0x07, 0x06, 0x05, 0x04};                        // count

TEST(RecordFields, WritesEveryPartLittleEndianAtItsOffset) {
    ByteWriter out;
    out.U8(0xEE); // a record starts where the writer stands
    WriteRecord(out, kSample);
    // Drops the leading 0xEE, which only served to make the record start at an offset other than
    // zero.
    std::vector<uint8_t> bytes(out.Bytes().begin() + 1, out.Bytes().end());
    EXPECT_EQ(bytes, kSampleBytes);
}

TEST(RecordFields, ReadsWhatItWrites) {
    // Only a pointer is passed, with no length to check against, so the caller must have all the
    // record's bytes there.
    EXPECT_EQ(LoadRecord<SampleRecord>(kSampleBytes.data()), kSample);

    ByteCursor taken(kSampleBytes);
    EXPECT_EQ(TakeRecord<SampleRecord>(taken), kSample);
    EXPECT_TRUE(taken.Ok());
    EXPECT_EQ(taken.Position(), kSampleBytes.size());

    ByteCursor peeked(kSampleBytes);
    EXPECT_EQ(PeekRecord<SampleRecord>(peeked), kSample);
    EXPECT_TRUE(peeked.Ok());
    EXPECT_EQ(peeked.Position(), 0u);
}

TEST(RecordFields, ShortRecordFailsTheCursorAndReadsAsDefault) {
    // 23 of 24 bytes: only the last byte of count is missing, yet no field is filled in from the
    // bytes that are there.
    std::vector<uint8_t> shortBytes(kSampleBytes.begin(), kSampleBytes.end() - 1);
    ByteCursor taken(shortBytes);
    EXPECT_EQ(TakeRecord<SampleRecord>(taken), SampleRecord{});
    EXPECT_FALSE(taken.Ok());
    ByteCursor peeked(shortBytes);
    EXPECT_EQ(PeekRecord<SampleRecord>(peeked), SampleRecord{});
    EXPECT_FALSE(peeked.Ok());
}

TEST(RecordFields, PeekNeedsNoUnusedBytesAfterTheLastField) {
    // Peeking needs bytes only up to the end of the last field, here 4. Taking needs the full 8
    // and fails on the same input.
    const std::vector<uint8_t> bytes = {1, 0, 0, 0};
    ByteCursor peeked(bytes);
    EXPECT_EQ(PeekRecord<WordThenUnused>(peeked).word, 1u);
    EXPECT_TRUE(peeked.Ok());
    ByteCursor taken(bytes);
    TakeRecord<WordThenUnused>(taken);
    EXPECT_FALSE(taken.Ok());
}

} // namespace
} // namespace ardunel
