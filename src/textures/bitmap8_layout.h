#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel::bmp {

// Byte offsets of the fields of a BITMAPFILEHEADER followed by a 40-byte BITMAPINFOHEADER.
constexpr size_t kSignature = 0;     // "BM"
constexpr size_t kPixelOffset = 10;  // u32: where the pixel rows start
constexpr size_t kWidth = 18;        // i32
constexpr size_t kHeight = 22;       // i32; negative for top-down rows
constexpr size_t kBitsPerPixel = 28; // u16
constexpr size_t kColoursUsed = 46;  // u32: 0 means the full table
constexpr size_t kPalette = 54;      // the colour table, 4 bytes per entry
constexpr size_t kHeadersSize = 54;

constexpr uint16_t kEightBits = 8;
constexpr int32_t kMaxPaletteCount = 256;
constexpr size_t kPaletteEntrySize = 4;
// Rows are stored padded to a multiple of this many bytes.
constexpr uint64_t kRowAlignment = 4;

} // namespace ardunel::bmp
