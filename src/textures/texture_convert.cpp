#include "textures/texture_convert.h"

#include "base/strings.h"
#include "formats/textures/texture_packer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <libimagequant.h>
#include <limits>
#include <memory>
#include <span>
#include <stb_image_resize.h>
#include <thread>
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

// The nearest palette colour of a colour, remembered for each cell of 8 levels a channel: the
// pixels of a texture, dithered, fall into a few thousand cells, and each is searched once.
class NearestColour {
public:
    // `colours`: red, green, blue of each entry.
    explicit NearestColour(const std::vector<uint8_t>& colours)
        : colours_(colours), cache_(kCells, -1) {}

    uint8_t Of(int red, int green, int blue) {
        const int cell = (red >> 3) << 10 | (green >> 3) << 5 | (blue >> 3);
        int16_t& known = cache_[size_t(cell)];
        if (known < 0)
            known = static_cast<int16_t>(Search((red | 4), (green | 4), (blue | 4)));
        return static_cast<uint8_t>(known);
    }

private:
    static constexpr size_t kCells = 1 << 15;

    int Search(int red, int green, int blue) const {
        int best = 0;
        int bestDistance = std::numeric_limits<int>::max();
        for (size_t i = 0; i + 2 < colours_.size(); i += 3) {
            const int r = red - colours_[i], g = green - colours_[i + 1],
                      b = blue - colours_[i + 2];
            const int distance = r * r + g * g + b * b;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = int(i / 3);
            }
        }
        return best;
    }

    const std::vector<uint8_t>& colours_;
    std::vector<int16_t> cache_;
};

// Each opaque pixel's index of its nearest palette colour, top row first, with Floyd-Steinberg
// dithering: what a pixel misses of its colour goes to its right and lower neighbours.
// Transparent pixels pass on nothing; their index is replaced later.
std::vector<uint8_t> RemapDithered(const RgbaImage& image, const std::vector<uint8_t>& colours) {
    NearestColour nearest(colours);
    const size_t width = size_t(image.width);
    std::vector<uint8_t> indices(width * size_t(image.height), 0);
    // Errors of this row and the next, one pixel of margin on each side.
    std::vector<std::array<float, 3>> current(width + 2), next(width + 2);
    for (size_t y = 0; y < size_t(image.height); ++y) {
        std::swap(current, next);
        std::fill(next.begin(), next.end(), std::array<float, 3>{});
        for (size_t x = 0; x < width; ++x) {
            const uint8_t* pixel = &image.rgba[(y * width + x) * 4];
            if (pixel[3] < kHalfOpaque)
                continue;
            std::array<int, 3> wanted{};
            for (int c = 0; c < 3; ++c)
                wanted[size_t(c)] =
                    std::clamp(int(std::lround(pixel[c] + current[x + 1][size_t(c)])), 0, 255);
            const uint8_t index = nearest.Of(wanted[0], wanted[1], wanted[2]);
            indices[y * width + x] = index;
            for (int c = 0; c < 3; ++c) {
                const float error =
                    float(wanted[size_t(c)] - colours[size_t(index) * 3 + size_t(c)]);
                current[x + 2][size_t(c)] += error * 7.0f / 16.0f;
                next[x][size_t(c)] += error * 3.0f / 16.0f;
                next[x + 1][size_t(c)] += error * 5.0f / 16.0f;
                next[x + 2][size_t(c)] += error * 1.0f / 16.0f;
            }
        }
    }
    return indices;
}

// Adds the opaque pixels of an image to the quantiser's histogram: a one-row image of them, so
// that transparent pixels take no colour of the palette.
bool AddOpaquePixels(liq_histogram* histogram, liq_attr* attr, const RgbaImage& image) {
    std::vector<uint8_t> opaqueOnly;
    for (size_t i = 0; i < image.rgba.size(); i += 4)
        if (image.rgba[i + 3] >= kHalfOpaque)
            opaqueOnly.insert(opaqueOnly.end(),
                              {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2], 255});
    if (opaqueOnly.empty())
        return true;
    std::unique_ptr<liq_image, ImageFree> sample(liq_image_create_rgba(
        attr, opaqueOnly.data(), static_cast<int>(opaqueOnly.size() / 4), 1, 0));
    return sample && liq_histogram_add_image(histogram, attr, sample.get()) == LIQ_OK;
}

// Writes palette indices, given top row first, into the bitmap bottom-up; transparent pixels
// get entry 0 and the others are shifted past the reserved entries.
void StoreRows(const RgbaImage& image, const std::vector<uint8_t>& indices, int reserved,
               Bitmap8& bitmap) {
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

// One palette for every opaque colour of the images, when they have few enough colours to keep
// each exactly: the colours in order of first use, and each image's indices. Nothing when they
// have more.
std::optional<std::vector<std::vector<uint8_t>>>
KeepExactColours(std::span<const RgbaImage* const> images, size_t limit,
                 std::vector<uint8_t>& palette) {
    std::unordered_map<uint32_t, uint8_t> indexOf;
    std::vector<std::vector<uint8_t>> indices;
    for (const RgbaImage* image : images) {
        std::vector<uint8_t>& own = indices.emplace_back(image->rgba.size() / 4, 0);
        for (size_t i = 0; i < own.size(); ++i) {
            const uint8_t* pixel = &image->rgba[i * 4];
            if (pixel[3] < kHalfOpaque)
                continue;
            const uint32_t colour =
                uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16;
            auto [found, added] = indexOf.try_emplace(colour, 0);
            if (added) {
                if (indexOf.size() > limit)
                    return std::nullopt;
                found->second = static_cast<uint8_t>(indexOf.size() - 1);
                palette.insert(palette.end(), {pixel[2], pixel[1], pixel[0], 0});
            }
            own[i] = found->second;
        }
    }
    return indices;
}

// The quantiser's palette for every opaque pixel of the images and each image remapped to it with
// dithering. Nothing when the quantiser fails.
std::optional<std::vector<std::vector<uint8_t>>>
QuantiseColours(std::span<const RgbaImage* const> images, int maxColours,
                std::vector<uint8_t>& palette) {
    std::unique_ptr<liq_attr, AttrFree> attr(liq_attr_create());
    if (!attr || liq_set_max_colors(attr.get(), maxColours) != LIQ_OK ||
        liq_set_speed(attr.get(), kQuantiserSpeed) != LIQ_OK)
        return std::nullopt;
    std::unique_ptr<liq_histogram, HistogramFree> histogram(liq_histogram_create(attr.get()));
    if (!histogram)
        return std::nullopt;
    for (const RgbaImage* image : images)
        if (!AddOpaquePixels(histogram.get(), attr.get(), *image))
            return std::nullopt;
    liq_result* made = nullptr;
    if (liq_histogram_quantize(histogram.get(), attr.get(), &made) != LIQ_OK)
        return std::nullopt;
    std::unique_ptr<liq_result, ResultFree> result(made);
    const liq_palette& colours = *liq_get_palette(result.get());
    std::vector<uint8_t> entries;
    for (unsigned i = 0; i < colours.count; ++i)
        entries.insert(entries.end(),
                       {colours.entries[i].r, colours.entries[i].g, colours.entries[i].b});
    std::vector<std::vector<uint8_t>> indices;
    for (const RgbaImage* image : images)
        indices.push_back(RemapDithered(*image, entries));
    for (size_t i = 0; i < entries.size(); i += 3)
        palette.insert(palette.end(), {entries[i + 2], entries[i + 1], entries[i], 0});
    return indices;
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

std::optional<std::vector<ConvertedTexture>>
QuantiseTogether(std::span<const RgbaImage* const> images) {
    bool anyTransparent = false;
    for (const RgbaImage* image : images) {
        const size_t count = size_t(image->width) * size_t(image->height);
        if (count == 0 || image->rgba.size() != count * 4)
            return std::nullopt;
        for (size_t i = 0; i < count && !anyTransparent; ++i)
            anyTransparent = Transparent(*image, i);
    }
    const int reserved = anyTransparent ? 1 : 0;
    std::vector<uint8_t> palette;
    if (reserved != 0)
        palette.assign(kTransparentEntry.begin(), kTransparentEntry.end());
    // Few colours are kept as they are: no palette search, no dithering, no error.
    auto indices = KeepExactColours(images, size_t(256 - reserved), palette);
    if (!indices) {
        palette.resize(size_t(reserved) * 4);
        indices = QuantiseColours(images, 256 - reserved, palette);
        if (!indices)
            return std::nullopt;
    }
    std::vector<ConvertedTexture> converted(images.size());
    for (size_t n = 0; n < images.size(); ++n) {
        const RgbaImage& image = *images[n];
        Bitmap8& bitmap = converted[n].bitmap;
        bitmap.width = image.width;
        bitmap.height = image.height;
        bitmap.pixels.assign(image.rgba.size() / 4, 0);
        bitmap.palette = palette;
        bitmap.paletteCount = static_cast<int32_t>(palette.size() / 4);
        StoreRows(image, (*indices)[n], reserved, bitmap);
        for (size_t i = 0; i < bitmap.pixels.size() && !converted[n].transparent; ++i)
            converted[n].transparent = Transparent(image, i);
        converted[n].colourError = ColourError(image, bitmap);
        converted[n].source = image;
    }
    return converted;
}

std::optional<ConvertedTexture> QuantiseImage(const RgbaImage& image) {
    const RgbaImage* one[] = {&image};
    auto converted = QuantiseTogether(one);
    if (!converted)
        return std::nullopt;
    return std::move(converted->front());
}

std::optional<ConvertedTexture> QuantiseToPalette(const RgbaImage& image,
                                                  std::span<const uint8_t> palette) {
    const size_t count = size_t(image.width) * size_t(image.height);
    const size_t entries = std::min<size_t>(palette.size() / 4, 256);
    if (count == 0 || image.rgba.size() != count * 4)
        return std::nullopt;
    bool transparent = false;
    for (size_t i = 0; i < count && !transparent; ++i)
        transparent = Transparent(image, i);
    const int reserved = transparent ? 1 : 0;
    if (entries <= size_t(reserved))
        return std::nullopt;
    std::vector<uint8_t> colours;
    for (size_t i = size_t(reserved); i < entries; ++i)
        colours.insert(colours.end(), {palette[i * 4 + 2], palette[i * 4 + 1], palette[i * 4]});
    ConvertedTexture converted;
    Bitmap8& bitmap = converted.bitmap;
    bitmap.width = image.width;
    bitmap.height = image.height;
    bitmap.pixels.assign(count, 0);
    bitmap.palette.assign(palette.begin(), palette.begin() + long(entries * 4));
    bitmap.paletteCount = static_cast<int32_t>(entries);
    StoreRows(image, RemapDithered(image, colours), reserved, bitmap);
    converted.transparent = transparent;
    converted.colourError = ColourError(image, bitmap);
    converted.source = image;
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

namespace {

TextureConversion ConvertLoaded(ImageLoadResult&& loaded, bool resize) {
    TextureConversion conversion;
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

} // namespace

TextureConversion ConvertTextureFile(const std::string& path, bool resize) {
    return ConvertLoaded(LoadImageFile(path), resize);
}

std::vector<TextureConversion> ConvertTextureFiles(const std::vector<std::string>& paths,
                                                   bool resize) {
    std::vector<ImageSource> sources;
    for (const std::string& path : paths)
        sources.push_back({path, {}});
    return ConvertTextureImages(sources, resize);
}

std::vector<TextureConversion> ConvertTextureImages(const std::vector<ImageSource>& sources,
                                                    bool resize, ActionProgress* progress) {
    // Decoding goes through one child process for all images; quantising, the larger part,
    // runs on every processor.
    std::vector<ImageLoadResult> loaded = LoadImages(sources);
    const size_t count = sources.size();
    std::vector<TextureConversion> conversions(count);
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < count && (progress == nullptr || progress->ProceedShared());
             i = next++)
            conversions[i] = ConvertLoaded(std::move(loaded[i]), resize);
    };
    const size_t helpers = std::min<size_t>(
        count > 1 ? std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1 : 0, count);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    for (std::thread& thread : threads)
        thread.join();
    return conversions;
}

} // namespace ardunel
