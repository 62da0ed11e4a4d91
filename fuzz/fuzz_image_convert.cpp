// True-colour texture files as the texture scan meets them: decoded (as the child process does),
// then, for images no larger than a texture may be made from, resized and reduced to a palette.
// The converted texture must hold only indices of its palette. Seeds: fuzz/corpus/
// fuzz_image_convert, small PNG, TGA, BMP and JPEG files, two JPEGs with an EXIF orientation
// among them, written by
//   write_fuzz_seeds fuzz/corpus
#include "formats/bitmaps/image_decode.h"
#include "textures/texture_convert.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    std::optional<RgbaImage> image = DecodeImage(std::span<const uint8_t>(data, size));
    // Large images cost time, not coverage.
    if (!image || size_t(image->width) * size_t(image->height) > 512 * 512)
        return 0;
    if (image->rgba.size() != size_t(image->width) * size_t(image->height) * 4)
        throw std::logic_error("decoded pixels do not match the image's size");
    if (!IsTextureSize(image->width, image->height))
        *image = ResizeForTexture(*image);
    std::optional<ConvertedTexture> converted = QuantiseImage(*image);
    if (!converted)
        return 0;
    const Bitmap8& bitmap = converted->bitmap;
    if (bitmap.paletteCount < 1 || bitmap.paletteCount > 256 ||
        bitmap.pixels.size() != size_t(bitmap.width) * size_t(bitmap.height) ||
        std::any_of(bitmap.pixels.begin(), bitmap.pixels.end(),
                    [&](uint8_t index) { return index >= bitmap.paletteCount; }))
        throw std::logic_error("a converted texture names a colour its palette lacks");
    return 0;
}
