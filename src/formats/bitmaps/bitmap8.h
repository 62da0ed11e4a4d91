#pragma once

#include "platform/diagnostics.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// An 8-bit palettized image as a Windows bitmap file stores it. Rows run bottom-up as in an
// ordinary bitmap file, whatever order the file had: the bottom row of the picture comes first;
// row y, column x is pixels[y * width + x]. Palette entries keep the file's byte order: blue,
// green, red, reserved. The palette holds the colours the file's table has (its colour count,
// or 256); an index beyond them names no colour of the file.
struct Bitmap8 {
    int32_t width = 0;
    int32_t height = 0;
    int32_t paletteCount = 0;
    std::vector<uint8_t> pixels;  // width * height palette indices
    std::vector<uint8_t> palette; // paletteCount * 4 bytes

    std::span<const uint8_t> PaletteEntry(int index) const {
        return std::span<const uint8_t>(palette).subspan(static_cast<size_t>(index) * 4, 4);
    }
};

// Reads an 8-bit palettized bitmap: stored uncompressed or RLE8-compressed, bottom-up or
// top-down, with the 40-byte info header or a larger one (V4, V5) before its palette. A file
// that is not a bitmap, or not 8-bit, yields nothing with its error line on `diagnostics`. These
// yield nothing without a word: a file that cannot be opened (missing, or not a regular file),
// or that is empty, compressed another way, shorter than its headers, palette or pixel rows
// announce, whose compressed pixels run past the image or the file, or too large to decode.
std::optional<Bitmap8> LoadBitmap8(const std::string& path, const Diagnostics& diagnostics);
std::optional<Bitmap8> ParseBitmap8(std::span<const uint8_t> file, const Diagnostics& diagnostics);

// The sum of the squared differences of the blue, green and red bytes of two palette entries.
int ColourDistance(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Every pixel whose palette index is `from` gets `to`.
void ReplacePixelValue(Bitmap8& bitmap, uint8_t from, uint8_t to);

} // namespace ardunel
