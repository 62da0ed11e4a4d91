#include "support/temp_dir.h"
#include "texture_fixtures.h"
#include "textures/bitmap8.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::BmpLayout;
using test::CapturedDiagnostics;
using test::MakeBmp;

// Rows are stored padded to four bytes; the bitmap keeps exactly `width` bytes of each.
TEST(Bitmap8, KeepsWidthBytesOfEachPaddedRow) {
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
        ASSERT_EQ(bitmap->pixels.size(), static_cast<size_t>(width * 3));
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(bitmap->pixels[static_cast<size_t>(y * width + x)], layout.pixel(x, y));
        EXPECT_EQ(diagnostics.Text(), "");
    }
}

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
        EXPECT_EQ(last[0], static_cast<uint8_t>(c.expected - 1));
        EXPECT_EQ(last[1], static_cast<uint8_t>(255 - (c.expected - 1)));
    }
}

TEST(Bitmap8, RefusesWhatIsNotAWholeBottomUpEightBitBitmap) {
    auto valid = MakeBmp(BmpLayout{});
    auto withField = [&](size_t offset, std::vector<uint8_t> bytes) {
        auto file = valid;
        std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<long>(offset));
        return file;
    };
    auto truncated = [&](size_t size) {
        return std::vector<uint8_t>(valid.begin(), valid.begin() + static_cast<long>(size));
    };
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
        {"top-down", MakeBmp(BmpLayout{.height = -4}), ""},
        {"zero width", withField(18, {0, 0, 0, 0}), ""},
        {"zero height", withField(22, {0, 0, 0, 0}), ""},
        {"ends inside the headers", truncated(40), ""},
        {"ends inside the palette", truncated(54 + 100), ""},
        {"ends inside the last row", truncated(valid.size() - 1), ""},
        {"pixel offset beyond the file", withField(10, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
        {"huge width", withField(18, {0xFF, 0xFF, 0xFF, 0x7F}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedDiagnostics diagnostics;
        EXPECT_FALSE(ParseBitmap8(c.file, diagnostics.Get()));
        EXPECT_EQ(diagnostics.Text(), c.message);
    }
}

TEST(Bitmap8, LoadsFromDiskAndSaysNothingWhenTheFileIsMissing) {
    test::TempDir dir;
    std::string path = dir.Write("Wall.bmp", MakeBmp(BmpLayout{.width = 8, .height = 2}));
    CapturedDiagnostics diagnostics;
    auto bitmap = LoadBitmap8(path, diagnostics.Get());
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->pixels.size(), 16u);
    // Names are looked up without regard to case, as copies of game data often differ in it.
    EXPECT_TRUE(LoadBitmap8(dir.File("wall.BMP"), diagnostics.Get()));
    EXPECT_FALSE(LoadBitmap8(dir.File("missing.bmp"), diagnostics.Get()));
    EXPECT_EQ(diagnostics.Text(), "");

    auto header = ReadBitmap8Header(path, diagnostics.Get());
    ASSERT_TRUE(header);
    EXPECT_EQ(header->width, 8);
    EXPECT_EQ(header->height, 2);
}

TEST(Bitmap8, QuickValidityTestLooksAtSignatureAndDepthOnly) {
    test::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        bool valid;
    } cases[] = {
        {"8-bit", MakeBmp(BmpLayout{}), true},
        {"4-bit", MakeBmp(BmpLayout{.bitsPerPixel = 4, .coloursUsed = 16}), false},
        {"24-bit", MakeBmp(BmpLayout{.bitsPerPixel = 24, .paletteEntries = 1}), false},
        {"not BM", {'P', 'K', 3, 4}, false},
        {"shorter than the depth field", {'B', 'M', 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValid8BitBmp(dir.Write("t.bmp", c.file)), c.valid);
    }
    EXPECT_FALSE(IsValid8BitBmp(dir.File("missing.bmp")));
}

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
    ReplacePixelValue(bitmap, 0, 9);
    EXPECT_EQ(bitmap.pixels, (std::vector<uint8_t>{9, 5, 9, 7}));
}

} // namespace
} // namespace ardunel
