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

} // namespace ardunel::test
