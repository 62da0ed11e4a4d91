/*
 * Checks the byte streams the container code reads and writes through: a cursor over memory, a
 * file stream, and a reader that expands compressed files on opening. The shared rule is that a
 * read or write that does not fit fails as a whole, while ReadByte gives 0 at the end. Sample data
 * is chosen so that such a 0 cannot be mistaken for content. The tests that need a compressed file
 * are skipped when the tool that makes one is not installed.
 */
#include "formats/container/streams.h"
#include "platform/szdd_expander.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(MemoryCursor, ReadsFailWithoutMoving) {
    std::vector<uint8_t> block(10, 0xAB);
    MemoryCursor cursor{std::span<const uint8_t>(block)};
    uint8_t out[4] = {};
    ASSERT_TRUE(cursor.Seek(8));
    // Two bytes are left and four are asked for. The position must stay at 8, so that the smaller
    // read after it still gets both.
    EXPECT_FALSE(cursor.Read(out, 4));
    EXPECT_EQ(cursor.Tell(), 8);
    EXPECT_TRUE(cursor.Read(out, 2));
    EXPECT_EQ(cursor.Tell(), 10);
    // The block holds nothing but 0xAB, so a 0 can only mean the end.
    EXPECT_EQ(cursor.ReadByte(), 0);
    EXPECT_EQ(cursor.Tell(), 10);
}

TEST(MemoryCursor, SeeksBeyondTheEndButNotBeforeTheStart) {
    MemoryCursor cursor(std::vector<uint8_t>(10, 1));
    uint8_t out = 0;
    EXPECT_FALSE(cursor.Seek(-1));
    // The failed Seek left the position at 0, so a step back by one would go before the start as
    // well.
    EXPECT_FALSE(cursor.Skip(-1));
    EXPECT_TRUE(cursor.Seek(1000));
    EXPECT_FALSE(cursor.Read(&out, 1));
    EXPECT_EQ(cursor.ReadByte(), 0);
    EXPECT_EQ(cursor.Size(), 10);
}

TEST(MemoryCursor, WritesNeverGrowTheBlock) {
    MemoryCursor cursor(std::vector<uint8_t>(4, 0));
    const uint8_t data[3] = {1, 2, 3};
    EXPECT_TRUE(cursor.Write(data, 3));
    // One byte is left and two are offered; nothing is taken and the position stays at 3.
    EXPECT_FALSE(cursor.Write(data, 2));
    EXPECT_EQ(cursor.Tell(), 3);
}

TEST(ReadString, StopsAtZeroOrAtTheEnd) {
    std::vector<uint8_t> text = {'A', 'B', 0, 'C'};
    MemoryCursor cursor{std::span<const uint8_t>(text)};
    EXPECT_EQ(ReadString(cursor), "AB");
    // The 0 byte is consumed with the string, so the next read gives the byte behind it.
    EXPECT_EQ(cursor.ReadByte(), 'C');

    std::vector<uint8_t> cut = {'A', 'B'};
    MemoryCursor end{std::span<const uint8_t>(cut)};
    EXPECT_EQ(ReadString(end), "AB");
}

TEST(FileStream, WritesAndKeepsItsPositionWhenSized) {
    test::TempDir dir;
    FileStream stream;
    ASSERT_TRUE(stream.Open(dir.File("out.bin"), "w+b"));
    const uint8_t first[] = {0, 'a', 'b', 'c', 0};
    EXPECT_TRUE(stream.Write(first, sizeof first));
    // Size is asked from the middle of the file, to show that finding the length does not move the
    // position.
    ASSERT_TRUE(stream.Seek(2));
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(stream.Tell(), 2);

    const uint8_t second[] = {9, 8, 7};
    // Returns to the end, or the second write would overwrite bytes from position 2 on.
    ASSERT_TRUE(stream.Seek(5));
    EXPECT_TRUE(stream.Write(second, sizeof second));
    EXPECT_TRUE(stream.Close());
    // The file is read back after Close, when buffered bytes have reached it.
    EXPECT_EQ(test::ReadFileBytes(dir.File("out.bin")),
              (std::vector<uint8_t>{0, 'a', 'b', 'c', 0, 9, 8, 7}));
}

// Gives a pattern that repeats every 13 bytes within a run of 100, so there is something to
// compress, and shifts it by one from run to run. Byte 50 is 350 % 13 + 0 = 12.
std::vector<uint8_t> SampleBytes() {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3000; ++i)
        bytes.push_back(static_cast<uint8_t>((i * 7) % 13 + (i / 100)));
    return bytes;
}

TEST(ExpandingFileReader, ReadsPlainAndCompressedFilesAlike) {
    test::TempDir dir;
    std::vector<uint8_t> plain = SampleBytes();
    std::string path = dir.Write("sample.bin", plain);
    std::string compressed = test::Compress(dir, "sample.bin");
    if (compressed.empty())
        GTEST_SKIP() << "mscompress is not installed";
    // Makes sure the second round of the loop really goes through the expander.
    ASSERT_TRUE(IsSzdd(test::ReadFileBytes(compressed)));

    for (const std::string& file : {path, compressed}) {
        ExpandingFileReader reader;
        ASSERT_TRUE(reader.Open(file)) << file;
        EXPECT_EQ(reader.Size(), static_cast<int64_t>(plain.size()));
        std::vector<uint8_t> read(plain.size());
        ASSERT_TRUE(reader.Read(read.data(), read.size()));
        EXPECT_EQ(read, plain);
        EXPECT_EQ(reader.ReadByte(), 0); // at the end
        uint8_t past = 0;
        EXPECT_FALSE(reader.Read(&past, 1));
        ASSERT_TRUE(reader.Seek(100));
        // Steps back from 100 to 50, which must work on expanded data as on a plain file. Byte 50
        // is 12, so it differs from the 0 of a failed read.
        ASSERT_TRUE(reader.Skip(-50));
        EXPECT_EQ(reader.Tell(), 50);
        EXPECT_EQ(reader.ReadByte(), plain[50]);
    }
}

TEST(ExpandingFileReader, RefusesADamagedCompressedFile) {
    test::TempDir dir;
    dir.Write("sample.bin", SampleBytes());
    std::string compressed = test::Compress(dir, "sample.bin");
    if (compressed.empty())
        GTEST_SKIP() << "mscompress is not installed";
    std::vector<uint8_t> bytes = test::ReadFileBytes(compressed);

    std::vector<uint8_t> cut(bytes.begin(), bytes.end() - 20);
    EXPECT_FALSE(ExpandSzdd(cut));
    // The length is stored low byte first from byte 10. For 3000 that byte is B8, and adding one
    // makes the header promise 3001 bytes, one more than the data gives.
    std::vector<uint8_t> longer = bytes;
    longer[10] += 1; // the header's length no longer matches
    EXPECT_FALSE(ExpandSzdd(longer));
    // Twelve bytes end inside the 14-byte SZDD header, halfway through its length.
    std::vector<uint8_t> headerOnly(bytes.begin(), bytes.begin() + 12);
    EXPECT_FALSE(ExpandSzdd(headerOnly));

    ExpandingFileReader reader;
    EXPECT_FALSE(reader.Open(dir.Write("cut.sz", cut)));
    // A short file that is not compressed is just a short file.
    EXPECT_TRUE(reader.Open(dir.Write("short.bin", std::string("SZ"))));
    EXPECT_EQ(reader.Size(), 2);
    EXPECT_FALSE(reader.Open(dir.File("missing.bin")));
}

} // namespace
} // namespace ardunel
