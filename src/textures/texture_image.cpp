#include "textures/texture_image.h"

#include <algorithm>

namespace ardunel {

namespace {

constexpr uint8_t kTransparentIndex = 0;

// The palette entry other than 0 whose colour is closest to entry 0's; the lowest index wins
// ties.
int ClosestToFirstEntry(const Bitmap8& bitmap) {
    int best = 1;
    for (int i = 2; i < bitmap.paletteCount; ++i) {
        if (ColourDistance(bitmap.PaletteEntry(0), bitmap.PaletteEntry(i)) <
            ColourDistance(bitmap.PaletteEntry(0), bitmap.PaletteEntry(best)))
            best = i;
    }
    return best;
}

bool IsDark(const Bitmap8& opacity, uint8_t index) {
    // An index beyond the map's palette has no colour; it counts as opaque.
    if (index >= opacity.paletteCount)
        return false;
    auto colour = opacity.PaletteEntry(index);
    return colour[0] < 128 && colour[1] < 128 && colour[2] < 128;
}

} // namespace

void ApplyOpacityMap(Bitmap8& texture, const Bitmap8& opacity) {
    // A one-colour palette has no other entry to move entry 0's pixels to.
    if (texture.paletteCount >= 2)
        ReplacePixelValue(texture, kTransparentIndex,
                          static_cast<uint8_t>(ClosestToFirstEntry(texture)));
    if (texture.paletteCount >= 1) {
        texture.palette[0] = 255; // blue
        texture.palette[1] = 0;   // green
        texture.palette[2] = 0;   // red
    }
    const int rows = std::min(texture.height, opacity.height);
    const int columns = std::min(texture.width, opacity.width);
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            uint8_t mask = opacity.pixels[static_cast<size_t>(y) * opacity.width + x];
            if (IsDark(opacity, mask))
                texture.pixels[static_cast<size_t>(y) * texture.width + x] = kTransparentIndex;
        }
    }
}

std::vector<uint8_t> HalveByPointSampling(const std::vector<uint8_t>& pixels, int width,
                                          int height) {
    const int halfWidth = width / 2;
    const int halfHeight = height / 2;
    std::vector<uint8_t> half(static_cast<size_t>(halfWidth) * static_cast<size_t>(halfHeight));
    for (int r = 0; r < halfHeight; ++r) {
        const uint8_t* source = pixels.data() + static_cast<size_t>(2 * r) * width;
        uint8_t* target = half.data() + static_cast<size_t>(r) * halfWidth;
        for (int c = 0; c < halfWidth; ++c)
            target[c] = source[2 * c];
    }
    return half;
}

} // namespace ardunel
