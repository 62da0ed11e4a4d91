#pragma once

#include "platform/diagnostics.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// An 8-bit palettized image as a Windows bitmap file stores it. Rows keep the file's order (for
// an ordinary bottom-up bitmap the bottom row of the picture comes first); row y, column x is
// pixels[y * width + x]. Palette entries keep the file's byte order: blue, green, red, reserved.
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

// What the fixed headers of an 8-bit bitmap announce, checked against the size of the file.
struct Bitmap8Header {
    int32_t width = 0;
    int32_t height = 0;
    int32_t paletteCount = 0;
    uint32_t pixelOffset = 0;
};

// Reads an 8-bit palettized bitmap. A file that cannot be opened yields nothing without a word;
// a file that is not a bitmap, not 8-bit, stored top-down, empty, or shorter than its headers,
// palette or pixel rows announce yields nothing, the first two cases with their error line on
// `diagnostics`.
std::optional<Bitmap8> LoadBitmap8(const std::string& path, const Diagnostics& diagnostics);
std::optional<Bitmap8> ParseBitmap8(std::span<const uint8_t> file, const Diagnostics& diagnostics);

// The headers alone, with the same checks and messages as the full read; for learning an image's
// size before its pixels are needed.
std::optional<Bitmap8Header> ReadBitmap8Header(const std::string& path,
                                               const Diagnostics& diagnostics);
std::optional<Bitmap8Header> ParseBitmap8Header(std::span<const uint8_t> file,
                                                const Diagnostics& diagnostics);

// The quick test made before a texture is queued: the file opens, starts with "BM" and declares
// 8 bits per pixel. Nothing is reported.
bool IsValid8BitBmp(const std::string& path);

// The sum of the squared differences of the blue, green and red bytes of two palette entries.
int ColourDistance(std::span<const uint8_t> a, std::span<const uint8_t> b);

// Every pixel whose palette index is `from` gets `to`.
void ReplacePixelValue(Bitmap8& bitmap, uint8_t from, uint8_t to);

} // namespace ardunel
