// A texture and its opacity map as the texture add meets them: two 8-bit bitmaps of any sizes and
// palettes, the opacity applied and the mip chain made. The input is a 16-bit little-endian
// length, the texture bitmap of that length, then the opacity map.
#include "formats/bitmaps/bitmap8.h"
#include "platform/diagnostics.h"
#include "textures/texture_image.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    if (size < 2)
        return 0;
    std::span<const uint8_t> input(data + 2, size - 2);
    size_t split = std::min<size_t>(data[0] | (size_t{data[1]} << 8), input.size());
    Diagnostics silent;
    auto texture = ParseBitmap8(input.first(split), silent);
    if (!texture)
        return 0;
    if (auto opacity = ParseBitmap8(input.subspan(split), silent))
        ApplyOpacityMap(*texture, *opacity);
    std::vector<uint8_t> pixels = texture->pixels;
    int width = texture->width;
    int height = texture->height;
    while (width >= 16 && height >= 16) {
        pixels = HalveByPointSampling(pixels, width, height);
        width /= 2;
        height /= 2;
        if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
            throw std::logic_error("a mip level of the wrong size");
    }
    return 0;
}
