// 8-bit bitmaps: the header checks for every info header size, the palette, the padded pixel
// rows, top-down rows, the RLE8 decoder, and the palette operations the texture add runs on what
// the reader returns.
#include "formats/bitmaps/bitmap8.h"
#include "formats/textures/texture_packer.h"
#include "platform/diagnostics.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    Diagnostics silent;
    auto bitmap = ParseBitmap8(std::span<const uint8_t>(data, size), silent);
    if (!bitmap)
        return 0;
    if (bitmap->width <= 0 || bitmap->height <= 0 ||
        bitmap->pixels.size() != static_cast<size_t>(bitmap->width) * bitmap->height ||
        bitmap->palette.size() != static_cast<size_t>(bitmap->paletteCount) * 4 ||
        bitmap->paletteCount < 1 || bitmap->paletteCount > 256)
        throw std::logic_error("buffers do not match the header");
    // The texture add replaces pixel values only in pictures that fit a texture page; larger
    // ones are refused first. A compressed input of a few kilobytes can announce tens of millions
    // of pixels, whose byte-wise replacement in this unoptimised build outlasts the time limit.
    if (bitmap->width > kPageSize || bitmap->height > kPageSize)
        return 0;
    int closest = 0;
    for (int i = 1; i < bitmap->paletteCount; ++i)
        closest += ColourDistance(bitmap->PaletteEntry(0), bitmap->PaletteEntry(i)) & 1;
    ReplacePixelValue(*bitmap, 0, static_cast<uint8_t>(closest));
    return 0;
}
