#pragma once

#include "formats/bitmaps/image_decode.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/swp_file.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace ardunel {

// The largest level of a texture of the level as a true-colour image, the top row first: each
// pixel the colour of its palette entry, and entry 0 with alpha 0 when the entry makes it the
// transparent colour. Nothing when the directory has no such texture, or its entry names no
// palette, has sides of 0 or past kMaxDecodedSide, or lies past the end of the pages. A pixel
// naming a colour past the palette's end is black.
std::optional<RgbaImage> ReadLevelTexture(const PidDirectory& directory, SwpFile& pages,
                                          TextureId id);

// Writes the red, green, blue and alpha bytes of palette entry `index` to `rgba`: alpha 0 for
// entry 0 when `transparent`, opaque black for an entry past the palette's end.
void PutPaletteColour(const PidPalette& palette, uint8_t index, bool transparent, uint8_t* rgba);

// The image as the bytes of a PNG file; empty when it cannot be encoded.
std::vector<uint8_t> EncodePng(const RgbaImage& image);

// PNG files made several times faster than EncodePng and somewhat larger (zlib's fastest level,
// every row with the Sub filter), for the many pictures of a level's texture pages. The encoder
// keeps its buffers and compressor from one image to the next.
class QuickPngEncoder {
public:
    QuickPngEncoder();
    ~QuickPngEncoder();
    QuickPngEncoder(const QuickPngEncoder&) = delete;
    QuickPngEncoder& operator=(const QuickPngEncoder&) = delete;

    // The bytes of the PNG file, valid until the next call; empty when the image cannot be
    // encoded.
    std::span<const uint8_t> Encode(const RgbaImage& image);

private:
    struct Deflater;
    void FilterRows(const RgbaImage& image);

    std::unique_ptr<Deflater> deflater_;
    std::vector<uint8_t> rows_;
    std::vector<uint8_t> png_;
};

// One image with an encoder of its own.
std::vector<uint8_t> EncodePngQuickly(const RgbaImage& image);

} // namespace ardunel
