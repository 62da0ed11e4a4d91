#pragma once

#include "formats/bitmaps/bitmap8.h"
#include "formats/bitmaps/image_decode.h"
#include "platform/action_progress.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// What the scan made of a true-colour image: the 8-bit palette image an 8-bit bitmap of it
// would hold, with palette entry 0 the transparent colour when the image had transparent
// pixels (its alpha is the opacity map).
struct ConvertedTexture {
    Bitmap8 bitmap;
    bool transparent = false;
    // The mean squared error of the colours after dithering, per channel on a 0-255 scale.
    double colourError = 0.0;
    // The image it was made from (resized where it was), to make it again with a palette it
    // shares with other textures.
    RgbaImage source;
};

// Whether a texture's file name says it is an image the program converts when it is not an
// 8-bit bitmap: PNG, TGA, JPEG, or a BMP of another depth.
bool IsConvertibleImageName(std::string_view name);

// Whether a converted texture may have these sides: powers of two no larger than a texture
// page. (8-bit bitmaps are taken at any size up to a page, as they always were.)
bool IsTextureSize(int width, int height);

// The sides a texture of these sides is resized to: each side to the nearest power of two (in
// proportion), no larger than a page.
int TextureSide(int side);

// The image resized to TextureSide of its sides, filtering with its alpha taken into account.
RgbaImage ResizeForTexture(const RgbaImage& image);

// The opacity map an 8-bit bitmap of the converted texture needs beside it: black where the
// texture is transparent, white elsewhere, rows as the texture's.
Bitmap8 OpacityMapOf(const ConvertedTexture& texture);

// Reduces the image to a palette it is given (`palette`: blue, green, red, reserved of each
// entry, as a bitmap holds it) with dithering, as QuantiseImage does to a palette of its own:
// for a texture that is to use a palette a level holds already. With transparent pixels, entry
// 0 is theirs and the other pixels use the other entries. Nothing when the palette has no entry
// for the opaque pixels.
std::optional<ConvertedTexture> QuantiseToPalette(const RgbaImage& image,
                                                  std::span<const uint8_t> palette);

// Why a texture file could not be converted.
enum class ConversionProblem {
    None,
    NotAnImage,     // missing, or no PNG, TGA, JPEG or BMP that can be read whole
    DecoderFailed,  // the decoder crashed, hung or gave nonsense on it
    CouldNotStart,  // no process could be started to decode it
    NotTextureSize, // its sides are no powers of two up to a page, and resizing was not asked
    NoPalette,      // the quantiser failed
};

struct TextureConversion {
    std::optional<ConvertedTexture> texture;
    ConversionProblem problem = ConversionProblem::None;
    int width = 0; // the image's sides as its file has them
    int height = 0;
    bool resized = false;
};

// Decodes an image file (in a child process), resizes it when its sides call for it and
// `resize` allows it, and reduces it to a palette: what the texture scan and the texture
// converter of the command line make of a true-colour file.
TextureConversion ConvertTextureFile(const std::string& path, bool resize);

// ConvertTextureFile for each path, in the order given: the files decoded by one child process
// (LoadImageFiles), the images reduced to palettes on several threads.
std::vector<TextureConversion> ConvertTextureFiles(const std::vector<std::string>& paths,
                                                   bool resize);

// The same for files and images held in memory, in the order given. Each image is a safe point
// of `progress`: once it says stop, the images not yet converted are left empty.
std::vector<TextureConversion> ConvertTextureImages(const std::vector<ImageSource>& sources,
                                                    bool resize,
                                                    ActionProgress* progress = nullptr);

// Reduces images to one palette they all use, as QuantiseImage does for one: for textures that
// must share palettes. Each keeps its own transparency.
std::optional<std::vector<ConvertedTexture>>
QuantiseTogether(std::span<const RgbaImage* const> images);

// Reduces the image to a palette of at most 256 colours with dithering. A pixel less than half
// opaque becomes palette entry 0, the transparent colour (pure blue, as the opacity handling
// of 8-bit bitmaps makes it), and the other pixels share the other 255 entries. Rows run
// bottom-up, as an 8-bit bitmap holds them. Nothing when the quantiser fails.
std::optional<ConvertedTexture> QuantiseImage(const RgbaImage& image);

} // namespace ardunel
