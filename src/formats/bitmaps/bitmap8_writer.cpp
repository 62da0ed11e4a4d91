/*
 * Lays an image out as file bytes in one forward pass: headers, palette, then padded pixel rows.
 * The sizes are worked out first, because the headers that hold them go out before the data they
 * describe.
 */
#include "formats/bitmaps/bitmap8_writer.h"

#include "base/byte_writer.h"
#include "formats/bitmaps/bitmap8_layout.h"
#include "formats/bitmaps/bitmap_headers.h"

namespace ardunel {

namespace {

// Pixels per metre that editors write for 72 dots per inch; nothing reads it.
constexpr int32_t kPixelsPerMetre = 2835;

} // namespace

std::vector<uint8_t> EncodeBitmap8(const Bitmap8& bitmap) {
    const uint32_t width = static_cast<uint32_t>(bitmap.width);
    const uint32_t height = static_cast<uint32_t>(bitmap.height);
    // Rounds up to a multiple of four: width 5 gives (5 + 3) / 4 * 4 = 8, so 3 zeros follow each
    // row; width 8 stays 8.
    const uint32_t rowBytes = (width + bmp::kRowAlignment - 1) / bmp::kRowAlignment *
                              static_cast<uint32_t>(bmp::kRowAlignment);
    const uint32_t paletteBytes =
        static_cast<uint32_t>(bitmap.paletteCount) * static_cast<uint32_t>(bmp::kPaletteEntrySize);
    // A full table of 256 colours puts the pixels at 54 + 1024 = 1078.
    const uint32_t pixelOffset = static_cast<uint32_t>(bmp::kHeadersSize) + paletteBytes;
    ByteWriter out;
    WriteRecord(out, BitmapHeaders{.fileSize = pixelOffset + rowBytes * height,
                                   .pixelOffset = pixelOffset,
                                   .infoHeaderSize = bmp::kInfoHeaderSizes[0],
                                   .width = bitmap.width,
                                   .height = bitmap.height,
                                   .bitsPerPixel = bmp::kEightBits,
                                   .compression = bmp::kUncompressed,
                                   .imageSize = rowBytes * height,
                                   .pixelsPerMetreX = kPixelsPerMetre,
                                   .pixelsPerMetreY = kPixelsPerMetre,
                                   .coloursUsed = static_cast<uint32_t>(bitmap.paletteCount),
                                   .coloursImportant = 0}); // every colour matters
    // Spans do not check their bounds here: the palette must hold paletteCount * 4 bytes, and the
    // pixels width * height.
    out.Raw(std::span(bitmap.palette).first(paletteBytes));
    // Rows keep their stored order, bottom row first, which the positive height announces.
    for (uint32_t row = 0; row < height; ++row) {
        out.Raw(std::span(bitmap.pixels).subspan(size_t(row) * width, width));
        out.Zeros(rowBytes - width);
    }
    return std::move(out.Bytes());
}

} // namespace ardunel
