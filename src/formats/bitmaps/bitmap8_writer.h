#pragma once

#include "formats/bitmaps/bitmap8.h"

#include <cstdint>
#include <vector>

namespace ardunel {

// The bytes of an uncompressed, bottom-up 8-bit bitmap file with a 40-byte info header and the
// image's palette: the form every reader of 8-bit bitmaps takes, this program's included.
std::vector<uint8_t> EncodeBitmap8(const Bitmap8& bitmap);

} // namespace ardunel
