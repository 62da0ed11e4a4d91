#pragma once

#include "base/byte_writer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace ardunel {

// The 14-byte file header and the 40-byte info header of a Windows bitmap file, for rows of
// `rowSize` bytes (a negative height stores the rows top-down) and a palette of `paletteEntries`
// colours right after the headers; `coloursUsed` is written as the colour count field.
void WriteBitmapHeaders(ByteWriter& w, int32_t width, int32_t height, uint16_t bitsPerPixel,
                        uint32_t coloursUsed, uint32_t paletteEntries, uint32_t rowSize);

// The bytes of an 8-bit palettized bitmap file: rows padded to four bytes, the colour count
// field set to the palette's size. `pixels` holds `height` rows of `width` bytes in the order the
// file stores them (bottom row first); `palette` four bytes per colour (blue, green, red,
// reserved).
std::vector<uint8_t> EncodeBitmap8File(int32_t width, int32_t height,
                                       std::span<const uint8_t> palette,
                                       std::span<const uint8_t> pixels);

} // namespace ardunel
