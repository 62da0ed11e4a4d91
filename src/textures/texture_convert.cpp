#include "textures/texture_convert.h"

#include "base/strings.h"
#include "textures/texture_packer.h"

#include <algorithm>
#include <array>
#include <libimagequant.h>
#include <memory>
#include <stb_image_resize.h>
#include <unordered_map>

namespace ardunel {

namespace {

// Pixels below this alpha are transparent, as dark pixels of an opacity map are.
constexpr uint8_t kHalfOpaque = 128;
// The colour of the transparent palette entry: pure blue, blue-green-red-reserved order.
constexpr std::array<uint8_t, 4> kTransparentEntry = {255, 0, 0, 0};

struct AttrFree {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageFree {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct HistogramFree {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};
struct ResultFree {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

bool IsPowerOfTwo(int value) {
    return value > 0 && (value & (value - 1)) == 0;
}

bool Transparent(const RgbaImage& image, size_t pixel) {
    return image.rgba[pixel * 4 + 3] < kHalfOpaque;
}

// The quantiser's speed, 1 to 10: from 8 on it takes a fraction of the time for images of
// many colours (a 256 x 256 photograph: about 50 ms rather than 400), at an error barely larger.
constexpr int kQuantiserSpeed = 8;

// The mean squared difference, per colour channel, between the opaque pixels of the image and
// their palette colours in the bitmap (rows bottom-up).
double ColourError(const RgbaImage& image, const Bitmap8& bitmap) {
    double sum = 0.0;
    size_t counted = 0;
    const size_t width = size_t(image.width);
    for (size_t row = 0; row < size_t(image.height); ++row) {
        const size_t bitmapRow = size_t(image.height) - 1 - row;
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* pixel = &image.rgba[(row * width + x) * 4];
            if (pixel[3] < kHalfOpaque)
                continue;
            auto entry = bitmap.PaletteEntry(bitmap.pixels[bitmapRow * width + x]);
            for (int channel = 0; channel < 3; ++channel) {
                const double difference = double(pixel[channel]) - double(entry[2 - channel]);
                sum += difference * difference;
            }
            ++counted;
        }
    }
    return counted == 0 ? 0.0 : sum / double(counted * 3);
}

// The image with every pixel opaque; a transparent pixel takes the colour black, which the
// palette never has to hold for it.
std::vector<uint8_t> OpaquePixels(const RgbaImage& image, std::vector<uint8_t>& opaqueOnly) {
    const size_t count = size_t(image.width) * size_t(image.height);
    std::vector<uint8_t> all(image.rgba);
    for (size_t i = 0; i < count; ++i) {
        uint8_t* pixel = all.data() + i * 4;
        if (pixel[3] < kHalfOpaque) {
            pixel[0] = pixel[1] = pixel[2] = 0;
        } else {
            opaqueOnly.insert(opaqueOnly.end(), pixel, pixel + 3);
            opaqueOnly.push_back(255);
        }
        pixel[3] = 255;
    }
    return all;
}

// The palette of the opaque pixels: a one-row image of them is what the quantiser learns from,
// so that transparent pixels take no colour of the palette.
liq_result* PaletteOf(liq_attr* attr, std::vector<uint8_t>& opaqueOnly) {
    const int count = static_cast<int>(opaqueOnly.size() / 4);
    std::unique_ptr<liq_image, ImageFree> sample(
        liq_image_create_rgba(attr, opaqueOnly.data(), count, 1, 0));
    std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr));
    if (!sample || !histogram ||
        liq_histogram_add_image(histogram.get(), attr, sample.get()) != LIQ_OK)
        return nullptr;
    liq_result* result = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr, &result) != LIQ_OK)
        return nullptr;
    return result;
}

// The palette and indices of an image whose opaque pixels have few enough colours to keep every
// one exactly; nothing when they have more. Palette entries come in order of first use.
bool KeepExactColours(const RgbaImage& image, size_t limit, int reserved, Bitmap8& bitmap) {
    std::unordered_map<uint32_t, uint8_t> indexOf;
    const size_t count = size_t(image.width) * size_t(image.height);
    std::vector<uint8_t> indices(count, 0);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* pixel = &image.rgba[i * 4];
        if (pixel[3] < kHalfOpaque)
            continue;
        const uint32_t colour =
            uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
        auto [found, added] = indexOf.try_emplace(colour, 0);
        if (added) {
            if (indexOf.size() > limit)
                return false;
            found->second = static_cast<uint8_t>(reserved + indexOf.size() - 1);
            bitmap.palette.insert(bitmap.palette.end(), {pixel[2], pixel[1], pixel[0], 0});
        }
        indices[i] = found->second;
    }
    const size_t width = size_t(image.width);
    for (size_t row = 0; row < size_t(image.height); ++row)
        std::copy_n(indices.begin() + long(row * width), width,
                    bitmap.pixels.begin() + long((size_t(image.height) - 1 - row) * width));
    return true;
}

} // namespace

bool IsConvertibleImageName(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view ending = name.substr(dot);
    for (const char* known : {".png", ".tga", ".jpg", ".jpeg", ".bmp"})
        if (EqualsIgnoringCase(ending, known))
            return true;
    return false;
}

bool IsTextureSize(int width, int height) {
    return IsPowerOfTwo(width) && IsPowerOfTwo(height) && width <= kPageSize && height <= kPageSize;
}

int TextureSide(int side) {
    int below = 1;
    while (below * 2 <= side && below * 2 <= kPageSize)
        below *= 2;
    const int above = below * 2;
    // The nearer in proportion: 180 goes to 128 (1.41 apart) rather than 256 (1.42).
    if (side > below && above <= kPageSize &&
        static_cast<double>(above) / side < static_cast<double>(side) / below)
        return above;
    return below;
}

RgbaImage ResizeForTexture(const RgbaImage& image) {
    RgbaImage resized;
    resized.width = TextureSide(image.width);
    resized.height = TextureSide(image.height);
    resized.rgba.resize(size_t(resized.width) * size_t(resized.height) * 4);
    if (!stbir_resize_uint8_srgb(image.rgba.data(), image.width, image.height, 0,
                                 resized.rgba.data(), resized.width, resized.height, 0, 4, 3, 0))
        return {};
    return resized;
}

std::optional<ConvertedTexture> QuantiseImage(const RgbaImage& image) {
    const size_t count = size_t(image.width) * size_t(image.height);
    if (count == 0 || image.rgba.size() != count * 4)
        return std::nullopt;
    ConvertedTexture converted;
    Bitmap8& bitmap = converted.bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    bitmap.pixels.assign(count, 0);
    for (size_t i = 0; i < count && !converted.transparent; ++i)
        converted.transparent = Transparent(image, i);

    const int reserved = converted.transparent ? 1 : 0;
    if (reserved != 0)
        bitmap.palette.assign(kTransparentEntry.begin(), kTransparentEntry.end());
    // Few colours are kept as they are: no palette search, no dithering, no error.
    if (KeepExactColours(image, size_t(256 - reserved), reserved, bitmap)) {
        bitmap.paletteCount = static_cast<int32_t>(bitmap.palette.size() / 4);
        return converted;
    }
    bitmap.palette.resize(size_t(reserved) * 4);
    std::vector<uint8_t> opaqueOnly;
    std::vector<uint8_t> opaque = OpaquePixels(image, opaqueOnly);
    if (!opaqueOnly.empty()) {
        std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
        if (!attr || liq_set_max_colors(attr.get(), 256 - reserved) != LIQ_OK ||
            liq_set_speed(attr.get(), kQuantiserSpeed) != LIQ_OK)
            return std::nullopt;
        std::unique_ptr<liq_result, ResultFree> result(PaletteOf(attr.get(), opaqueOnly));
        std::unique_ptr<liq_image, ImageFree> whole(
            liq_image_create_rgba(attr.get(), opaque.data(), image.width, image.height, 0));
        if (!result || !whole || liq_set_dithering_level(result.get(), 1.0f) != LIQ_OK)
            return std::nullopt;
        std::vector<uint8_t> indices(count);
        if (liq_write_remapped_image(result.get(), whole.get(), indices.data(), count) != LIQ_OK)
            return std::nullopt;
        const liq_palette* palette = liq_get_palette(result.get());
        for (unsigned i = 0; i < palette->count; ++i) {
            const liq_color& colour = palette->entries[i];
            bitmap.palette.insert(bitmap.palette.end(), {colour.b, colour.g, colour.r, 0});
        }
        // Rows go bottom-up, as a bitmap file holds them.
        const size_t width = size_t(image.width);
        for (size_t row = 0; row < size_t(image.height); ++row) {
            const size_t from = row * width;
            const size_t to = (size_t(image.height) - 1 - row) * width;
            for (size_t x = 0; x < width; ++x)
                bitmap.pixels[to + x] = Transparent(image, from + x)
                                            ? 0
                                            : static_cast<uint8_t>(indices[from + x] + reserved);
        }
    }
    bitmap.paletteCount = static_cast<int32_t>(bitmap.palette.size() / 4);
    converted.colourError = ColourError(image, bitmap);
    return converted;
}

Bitmap8 OpacityMapOf(const ConvertedTexture& texture) {
    Bitmap8 map;
    map.width = texture.bitmap.width;
    map.height = texture.bitmap.height;
    map.paletteCount = 2;
    map.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    map.pixels.resize(texture.bitmap.pixels.size());
    for (size_t i = 0; i < map.pixels.size(); ++i)
        map.pixels[i] = texture.transparent && texture.bitmap.pixels[i] == 0 ? 0 : 1;
    return map;
}

TextureConversion ConvertTextureFile(const std::string& path, bool resize) {
    TextureConversion conversion;
    ImageLoadResult loaded = LoadImageFile(path);
    switch (loaded.error) {
    case ImageLoadError::None:
        break;
    case ImageLoadError::NotAnImage:
        conversion.problem = ConversionProblem::NotAnImage;
        return conversion;
    case ImageLoadError::CouldNotStart:
        conversion.problem = ConversionProblem::CouldNotStart;
        return conversion;
    case ImageLoadError::Crashed:
    case ImageLoadError::TimedOut:
    case ImageLoadError::BadMessage:
        conversion.problem = ConversionProblem::DecoderFailed;
        return conversion;
    }
    RgbaImage image = std::move(*loaded.image);
    conversion.width = image.width;
    conversion.height = image.height;
    if (!IsTextureSize(image.width, image.height)) {
        if (!resize) {
            conversion.problem = ConversionProblem::NotTextureSize;
            return conversion;
        }
        image = ResizeForTexture(image);
        conversion.resized = true;
    }
    conversion.texture = QuantiseImage(image);
    if (!conversion.texture)
        conversion.problem = ConversionProblem::NoPalette;
    return conversion;
}

} // namespace ardunel
