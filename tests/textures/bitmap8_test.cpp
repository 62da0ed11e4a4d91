/*
 * Checks what the 8-bit bitmap reader, writer and pixel helpers accept, refuse and produce. Files
 * are built in memory with MakeBmp and then patched or cut for ParseBitmap8, or read from disk
 * through LoadBitmap8. Parsed pixels are expected bottom row first and without padding, beside a
 * palette of four bytes per colour. The text gathered by CapturedDiagnostics is compared whole, so
 * a refusal must print exactly its message or nothing; the loops over cases make a new collector
 * each time to keep one case's text out of the next.
 */
#include "formats/bitmaps/bitmap8.h"
#include "formats/bitmaps/bitmap8_writer.h"
#include "support/temp_dir.h"
#include "texture_fixtures.h"
#include "writers/bitmap_file_writer.h"

#include <climits>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::BmpLayout;
using test::CapturedDiagnostics;
using test::MakeBmp;

// Overwrites four bytes in little-endian order, as BMP header fields are stored. The file is taken
// by value, so a caller can derive many damaged files from one valid one, and at() throws if the
// field would lie outside the file.
std::vector<uint8_t> WithU32(std::vector<uint8_t> file, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        file.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
    return file;
}

// A 40-byte-header bitmap of width x height with MakeBmp's 256 colours, whose pixels are the
// RLE8 `stream`.
std::vector<uint8_t> Rle8File(int32_t width, int32_t height, const std::vector<uint8_t>& stream) {
    auto file = MakeBmp(BmpLayout{.width = width, .height = height});
    // The 14-byte file header and 40-byte info header make 54 bytes, followed by 256 palette
    // entries of four bytes. Resizing to that point drops the uncompressed rows MakeBmp wrote, so
    // the stream starts where the pixels did.
    file.resize(54 + 256 * 4);
    file.insert(file.end(), stream.begin(), stream.end());
    // The compression field is at offset 30, and 1 there means RLE8. No other header field is
    // patched, so the width and height still describe the decoded picture.
    return WithU32(std::move(file), 30, 1);
}

// Rows are stored padded to four bytes; the bitmap keeps exactly `width` bytes of each.
TEST(Bitmap8, KeepsWidthBytesOfEachPaddedRow) {
    // These widths cover each possible amount of padding: 1 and 13 need three bytes, 10 needs two,
    // 3 needs one and 4 needs none.
    for (int width : {1, 3, 4, 10, 13}) {
        SCOPED_TRACE(width);
        BmpLayout layout;
        layout.width = width;
        layout.height = 3;
        CapturedDiagnostics diagnostics;
        auto bitmap = ParseBitmap8(MakeBmp(layout), diagnostics.Get());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, width);
        EXPECT_EQ(bitmap->height, 3);
        // Checked with ASSERT because the loops below index the pixels up to width * 3 - 1.
        ASSERT_EQ(bitmap->pixels.size(), static_cast<size_t>(width * 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(bitmap->pixels[static_cast<size_t>(y * width + x)], layout.pixel(x, y));
        EXPECT_EQ(diagnostics.Text(), "");
    }
}

// A count of 0 stands for the full 256 colours, and a count above 256 is cut to 256, since a
// one-byte pixel cannot name more. In the case of 300 the file really holds 300 entries, yet 256
// are kept.
TEST(Bitmap8, PaletteCountComesFromTheColoursUsedField) {
    struct Case {
        uint32_t coloursUsed;
        uint32_t entriesInFile;
        int32_t expected;
    } cases[] = {{16, 16, 16}, {0, 256, 256}, {1, 1, 1}, {300, 300, 256}, {256, 256, 256}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coloursUsed);
        BmpLayout layout;
        layout.coloursUsed = c.coloursUsed;
        layout.paletteEntries = c.entriesInFile;
        CapturedDiagnostics diagnostics;
        auto bitmap = ParseBitmap8(MakeBmp(layout), diagnostics.Get());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->paletteCount, c.expected);
        ASSERT_EQ(bitmap->palette.size(), static_cast<size_t>(c.expected) * 4);
        // Entries keep the file's byte order: blue, green, red, reserved.
        auto last = bitmap->PaletteEntry(c.expected - 1);
        // Entry i of the test palette has blue i and green 255 - i, so the last entry shows both
        // the count and the byte order: with 16 colours it is entry 15, with blue 15 and green
        // 240.
        EXPECT_EQ(last[0], static_cast<uint8_t>(c.expected - 1));
        EXPECT_EQ(last[1], static_cast<uint8_t>(255 - (c.expected - 1)));
    }
}

TEST(Bitmap8, RefusesWhatItCannotTake) {
    auto valid = MakeBmp(BmpLayout{});
    // Patches a copy of the valid file. The offsets used below are 0 for the signature, 10 for the
    // pixel offset, 14 for the info header size, 18 for the width, 22 for the height and 30 for
    // the compression.
    auto withField = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto file = valid;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
        return file;
    };
    auto truncated = [&](size_t size) {
        return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(size));
    };
    // A wrong signature or bit depth has a message; the other refusals are silent. The sizes are
    // chosen for their arithmetic: height 0x80000000 is the lowest int32_t, whose negation does
    // not fit the type, and width 2^26 with the two rows of Rle8File makes 2^27 pixels. A tiny RLE
    // stream can claim such a size, so the file's length alone cannot rule it out.
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        const char* message;
    } cases[] = {
        {"not BM", withField(0, {'B', 'A'}), "\nERROR! not a valid BMP file :P\n"},
        {"empty file", {}, "\nERROR! not a valid BMP file :P\n"},
        {"4-bit", MakeBmp(BmpLayout{.bitsPerPixel = 4, .coloursUsed = 16}),
         "\nERROR! Not an 8-bit paletted bitmap. :P \n"},
        {"24-bit", MakeBmp(BmpLayout{.bitsPerPixel = 24, .paletteEntries = 1}),
         "\nERROR! Not an 8-bit paletted bitmap. :P \n"},
        {"zero width", withField(18, {0, 0, 0, 0}), ""},
        {"zero height", withField(22, {0, 0, 0, 0}), ""},
        {"ends inside the headers", truncated(40), ""},
        {"ends inside the palette", truncated(54 + 100), ""},
        {"ends inside the last row", truncated(valid.size() - 1), ""},
        {"pixel offset beyond the file", withField(10, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
        {"huge width", withField(18, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
        {"lowest height", WithU32(valid, 22, 0x80000000u), ""},
        {"RLE4", WithU32(valid, 30, 2), ""},
        {"bit fields", WithU32(valid, 30, 3), ""},
        {"JPEG inside", WithU32(valid, 30, 4), ""},
        {"PNG inside", WithU32(valid, 30, 5), ""},
        {"12-byte core header", WithU32(valid, 14, 12), ""},
        {"64-byte header", WithU32(valid, 14, 64), ""},
        // A V5 header puts the palette at 138: its 256 entries end past this file.
        {"palette after a V5 header past the end", WithU32(valid, 14, 124), ""},
        {"compressed picture too large to decode",
         WithU32(WithU32(Rle8File(5, 2, {0, 1}), 18, 0x7FFFFFFF), 22, 0x7FFFFFFF), ""},
        {"compressed picture of 2^27 pixels", WithU32(Rle8File(5, 2, {0, 1}), 18, 1u << 26), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics diagnostics;
        EXPECT_FALSE(ParseBitmap8(c.file, diagnostics.Get()));
        EXPECT_EQ(diagnostics.Text(), c.message);
    }
}

// A top-down file (negative height) gives what the same picture stored bottom-up gives.
TEST(Bitmap8, TopDownRowsComeOutBottomUp) {
    const BmpLayout bottomUp{.width = 5, .height = 3};
    BmpLayout topDown = bottomUp;
    topDown.height = -3;
    // The row argument counts rows in stored order, and here the top row is stored first. Row y
    // must therefore hold what row 2 - y holds in the bottom-up file: stored row 0 gets x + 32.
    topDown.pixel = [](int x, int y) { return static_cast<uint8_t>(x + 16 * (2 - y)); };
    CapturedDiagnostics diagnostics;
    auto expected = ParseBitmap8(MakeBmp(bottomUp), diagnostics.Get());
    auto turned = ParseBitmap8(MakeBmp(topDown), diagnostics.Get());
    ASSERT_TRUE(expected && turned);
    // The sign of the height tells the row order in the file and is not kept in the result.
    EXPECT_EQ(turned->height, 3);
    EXPECT_EQ(turned->pixels, expected->pixels);
    EXPECT_EQ(turned->palette, expected->palette);
}

// Five pixels wide, so rows have three bytes of padding; two rows.
TEST(Bitmap8, DecodesRle8StreamsAndRefusesDamagedOnes) {
    using Rows = std::vector<uint8_t>;
    // In a stream, a count and a value make a run; 0 0 ends the line, 0 1 ends the bitmap, 0 2 dx
    // dy moves on, and 0 n with n of 3 or more is followed by n literal bytes, padded to an even
    // number. The limits are tested from both sides: a run of 8 fills the padded row and passes,
    // one of 9 is refused. Two ends of line may leave the position just after the last row, but a
    // third, or a pixel there, is refused.
    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        std::optional<Rows> pixels; // bottom row first; nothing: refused
    } cases[] = {
        {"encoded runs", {3, 7, 2, 8, 0, 0, 5, 9, 0, 1}, Rows{7, 7, 7, 8, 8, 9, 9, 9, 9, 9}},
        {"absolute runs, the odd one padded to a word",
         {0, 3, 1, 2, 3, 0xEE, 2, 4, 0, 0, 0, 4, 5, 6, 7, 8, 1, 9, 0, 1},
         Rows{1, 2, 3, 4, 4, 5, 6, 7, 8, 9}},
        {"a delta skips pixels, which keep index 0",
         {1, 7, 0, 2, 2, 1, 2, 8, 0, 1},
         Rows{7, 0, 0, 0, 0, 0, 0, 0, 8, 8}},
        {"early end of line and of bitmap",
         {2, 7, 0, 0, 1, 8, 0, 1},
         Rows{7, 7, 0, 0, 0, 8, 0, 0, 0, 0}},
        // Encoders that compress the padded rows run into the padding; it is dropped.
        {"a run into the row's padding",
         {8, 7, 0, 0, 0, 4, 1, 2, 3, 4, 4, 5, 0, 1},
         Rows{7, 7, 7, 7, 7, 1, 2, 3, 4, 5}},
        {"end of line after the last row",
         {5, 1, 0, 0, 5, 2, 0, 0, 0, 1},
         Rows{1, 1, 1, 1, 1, 2, 2, 2, 2, 2}},
        {"a run past the padded row", {9, 7, 0, 1}, std::nullopt},
        {"an absolute run past the padded row", {4, 1, 0, 5, 1, 2, 3, 4, 5, 0, 0, 1}, std::nullopt},
        {"a run past the last row", {5, 1, 0, 0, 5, 2, 0, 0, 1, 3, 0, 1}, std::nullopt},
        {"a delta past the padded row", {0, 2, 9, 0, 0, 1}, std::nullopt},
        {"a delta past the last row", {0, 2, 0, 3, 0, 1}, std::nullopt},
        {"an end of line past the last row", {0, 0, 0, 0, 0, 0, 0, 1}, std::nullopt},
        {"no end of bitmap", {5, 1, 0, 0}, std::nullopt},
        {"an absolute run cut short by the end of the file", {0, 4, 1, 2}, std::nullopt},
        {"an odd absolute run without its padding", {0, 3, 1, 2, 3}, std::nullopt},
        {"a delta cut short", {0, 2, 1}, std::nullopt},
        {"a count without its value", {5}, std::nullopt},
        {"no stream", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics diagnostics;
        auto bitmap = ParseBitmap8(Rle8File(5, 2, c.stream), diagnostics.Get());
        // Both sides must agree on whether the stream decodes before the pixels are compared. A
        // failed ASSERT leaves the whole test, so the cases after it do not run.
        ASSERT_EQ(bitmap.has_value(), c.pixels.has_value());
        if (bitmap) {
            EXPECT_EQ(bitmap->pixels, *c.pixels);
        }
        EXPECT_EQ(diagnostics.Text(), "");
    }
}

TEST(Bitmap8, LoadsFromDiskAndSaysNothingWhenTheFileIsMissing) {
    test::TempDir dir;
    std::string path = dir.Write("Wall.bmp", MakeBmp(BmpLayout{.width = 8, .height = 2}));
    CapturedDiagnostics diagnostics;
    auto bitmap = LoadBitmap8(path, diagnostics.Get());
    ASSERT_TRUE(bitmap);
    // Eight by two pixels; rows of eight need no padding.
    EXPECT_EQ(bitmap->pixels.size(), 16u);
    // Names are looked up without regard to case, as copies of game data often differ in it.
    EXPECT_TRUE(LoadBitmap8(dir.File("wall.BMP"), diagnostics.Get()));
    // A missing file gives no bitmap and no message, so reporting it is left to the caller.
    EXPECT_FALSE(LoadBitmap8(dir.File("missing.bmp"), diagnostics.Get()));
    EXPECT_EQ(diagnostics.Text(), "");
}

std::string FixturePath(const std::string& name) {
    // The parts are joined without a separator, so SourceDir() has to end in one.
    return test::SourceDir() + "tests/textures/fixtures/bitmaps/" + name;
}

// Bitmaps as ImageMagick writes them (and a few derived from one by hand; see the fixtures'
// README), each beside ImageMagick's own decoding of it: every pixel's palette colour must be
// the colour ImageMagick gives that pixel.
TEST(Bitmap8, ReadsBitmapsAsImageEditorsWriteThem) {
    // Each name stands for a pair of files, the .bmp to load and the .rgb with the expected
    // colours. The short palette has 38 entries, which also puts its pixels nearer the start than
    // a full palette would.
    struct Case {
        const char* name;
        int32_t paletteCount;
    } cases[] = {
        {"info40", 256},  {"v4", 256},          {"v5", 256},       {"rle8", 256},
        {"rle8_v5", 256}, {"rle8_deltas", 256}, {"top_down", 256}, {"short_palette", 38},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics diagnostics;
        auto bitmap = LoadBitmap8(FixturePath(std::string(c.name) + ".bmp"), diagnostics.Get());
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->paletteCount, c.paletteCount);
        const auto rgb = test::ReadFileBytes(FixturePath(std::string(c.name) + ".rgb"));
        const size_t width = static_cast<size_t>(bitmap->width);
        const size_t height = static_cast<size_t>(bitmap->height);
        // The .rgb file is bare pixels, three bytes each, with no header. This check keeps the
        // indexing below inside it.
        ASSERT_EQ(rgb.size(), width * height * 3);
        int wrong = 0;
        // ImageMagick lists the top row first; the bitmap keeps the bottom row first.
        for (size_t row = 0; row < height; ++row) {
            for (size_t x = 0; x < width; ++x) {
                const uint8_t index = bitmap->pixels[(height - 1 - row) * width + x];
                // Stops before PaletteEntry is asked for a colour the palette does not have, which
                // matters for the palette of 38.
                ASSERT_LT(index, bitmap->paletteCount);
                auto colour = bitmap->PaletteEntry(index);
                const uint8_t* expected = &rgb[(row * width + x) * 3];
                // The palette has blue first and the .rgb file red first, so bytes 0 and 2 are
                // compared crosswise.
                if (colour[2] != expected[0] || colour[1] != expected[1] ||
                    colour[0] != expected[2]) {
                    // Reports the place of the first wrong pixel and merely counts the rest, so
                    // that a shifted picture does not flood the output.
                    if (wrong++ == 0)
                        ADD_FAILURE() << "first wrong pixel: column " << x << ", row " << row
                                      << " from the top";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(diagnostics.Text(), "");
    }
}

// Damage is refused silently, in plain and compressed files alike, while a wrong bit depth gives
// the same message as for files built in memory.
TEST(Bitmap8, RefusesBitmapsItCannotTakeAsImageEditorsWriteThem) {
    struct Case {
        const char* name;
        const char* message;
    } cases[] = {
        {"truncated", ""},
        {"truncated_rle8", ""},
        {"four_bit", "\nERROR! Not an 8-bit paletted bitmap. :P \n"},
        {"true_colour", "\nERROR! Not an 8-bit paletted bitmap. :P \n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics diagnostics;
        EXPECT_FALSE(LoadBitmap8(FixturePath(std::string(c.name) + ".bmp"), diagnostics.Get()));
        EXPECT_EQ(diagnostics.Text(), c.message);
    }
}

// The fourth, reserved byte must not count: two whites that differ in it alone are at distance 0.
// The mixed colour is 100 + 40000 + 9 = 40109 away from black.
TEST(Bitmap8, ColourDistanceSumsSquaredDifferencesOfTheColourBytes) {
    const uint8_t black[4] = {0, 0, 0, 0};
    const uint8_t white[4] = {255, 255, 255, 0};
    const uint8_t whiteOtherReserved[4] = {255, 255, 255, 99};
    const uint8_t mixed[4] = {10, 200, 3, 0};
    EXPECT_EQ(ColourDistance(white, white), 0);
    EXPECT_EQ(ColourDistance(black, white), 3 * 255 * 255);
    EXPECT_EQ(ColourDistance(white, whiteOtherReserved), 0);
    EXPECT_EQ(ColourDistance(mixed, black), 10 * 10 + 200 * 200 + 3 * 3);
}

TEST(Bitmap8, ReplacePixelValueChangesOnlyThatIndex) {
    Bitmap8 bitmap;
    bitmap.width = 4;
    bitmap.height = 1;
    bitmap.pixels = {0, 5, 0, 7};
    // The value to replace comes first, then the new one; both zeros become 9 while 5 and 7 stay.
    ReplacePixelValue(bitmap, 0, 9);
    EXPECT_EQ(bitmap.pixels, (std::vector<uint8_t>{9, 5, 9, 7}));
}

// The program's writer lays out what the tools' own writer, written apart from it, lays out, and
// its reader takes the file back whole.
TEST(Bitmap8, WrittenAsTheIndependentWriterWritesIt) {
    struct Case {
        int32_t width;
        int32_t height;
        int32_t colours;
    };
    // Width 5 needs three bytes of padding, width 8 none, and 1 x 1 is the smallest picture. The
    // colour counts cover a short palette, a full one and a single entry.
    for (const Case& c : {Case{5, 3, 3}, Case{8, 2, 256}, Case{1, 1, 1}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        Bitmap8 bitmap{.width = c.width, .height = c.height, .paletteCount = c.colours};
        // The remainder keeps each index inside the palette, however short it is.
        for (int32_t i = 0; i < c.width * c.height; ++i)
            bitmap.pixels.push_back(static_cast<uint8_t>(i % c.colours));
        // The reserved bytes get values too, such as 21 for the first entry, so the comparisons
        // show whether they are kept.
        for (int32_t i = 0; i < c.colours * 4; ++i)
            bitmap.palette.push_back(static_cast<uint8_t>(i * 7));
        const std::vector<uint8_t> file = EncodeBitmap8(bitmap);
        EXPECT_EQ(file, EncodeBitmap8File(c.width, c.height, bitmap.palette, bitmap.pixels));
        CapturedDiagnostics diagnostics;
        // Equal bytes show that the two writers agree; reading the file back shows that the reader
        // agrees with them.
        auto read = ParseBitmap8(file, diagnostics.Get());
        ASSERT_TRUE(read);
        EXPECT_EQ(read->pixels, bitmap.pixels);
        EXPECT_EQ(read->palette, bitmap.palette);
    }
}

} // namespace
} // namespace ardunel
