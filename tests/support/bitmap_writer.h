#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ardunel::test {

// An 8-bit palettized image as the tests describe it: rows in the order a bitmap file stores
// them, each `width` bytes; four palette bytes per colour (blue, green, red, reserved).
struct TestBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> pixels;

    uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint8_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A width x height image whose pixels and palette depend on `seed`, so that images of different
// seeds differ in almost every pixel and in their palette.
TestBitmap PatternBitmap(int width, int height, uint32_t seed, int paletteCount = 256);

// The bytes of a Windows bitmap file (40-byte info header, 8 bits per pixel, rows padded to four
// bytes, the colour count field set to the palette's size).
std::vector<uint8_t> EncodeBitmap(const TestBitmap& bitmap);

// A bitmap file whose header fields a test chooses, also ones a reader must refuse: pixel (x, y)
// of the file's row order is pixel(x, y); rows are padded to 4 bytes as the format wants; a
// palette of `paletteEntries` made-up colours.
struct BmpLayout {
    int32_t width = 4;
    int32_t height = 4;
    uint16_t bitsPerPixel = 8;
    uint32_t coloursUsed = 0;    // the header field; 0 means 256
    uint32_t paletteEntries = 0; // entries actually written; 0: as many as the header announces
    uint8_t (*pixel)(int x, int y) = [](int x, int y) { return static_cast<uint8_t>(x + 16 * y); };
};

std::vector<uint8_t> MakeBmp(const BmpLayout& layout);

} // namespace ardunel::test
