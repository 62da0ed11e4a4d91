/*
 * Compares palette colours and rewrites pixel indices in place, leaving the palette as it is.
 */
#include "formats/bitmaps/bitmap8.h"

#include <algorithm>

namespace ardunel {

int ColourDistance(std::span<const uint8_t> a, std::span<const uint8_t> b) {
    // At most 3 * 255 * 255 = 195075, well inside an int.
    int sum = 0;
    for (size_t i = 0; i < 3; ++i) {
        int difference = int{a[i]} - int{b[i]};
        sum += difference * difference;
    }
    return sum;
}

void ReplacePixelValue(Bitmap8& bitmap, uint8_t from, uint8_t to) {
    std::replace(bitmap.pixels.begin(), bitmap.pixels.end(), from, to);
}

} // namespace ardunel
