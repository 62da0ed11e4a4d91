#pragma once

#include "formats/bitmaps/bitmap8.h"

#include <cstdint>
#include <vector>

namespace ardunel {

// Makes palette entry 0 the transparent colour (pure blue) and marks transparent every pixel of
// the region both images cover whose opacity-map colour is dark (blue, green and red all below
// 128). Pixels that used entry 0 before are moved to the entry closest to its colour, so that
// they stay visible. Rows and columns are taken in pixel-array order, so a smaller opacity map
// covers the start of the first rows.
void ApplyOpacityMap(Bitmap8& texture, const Bitmap8& opacity);

// The next smaller mip level by point sampling: (width / 2) x (height / 2) pixels, pixel (c, r)
// taken from pixel (2c, 2r) of `pixels`, which holds height rows of width bytes.
std::vector<uint8_t> HalveByPointSampling(const std::vector<uint8_t>& pixels, int width,
                                          int height);

} // namespace ardunel
