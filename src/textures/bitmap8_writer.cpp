/*
 * Lays out an 8-bit palette bitmap as the bytes of a BMP file. The sizes are worked out first
 * because the headers state them ahead of the data they describe; headers, palette and rows are
 * then appended in file order. The source rows are tightly packed and gain their padding here.
 */
#include "textures/bitmap8_writer.h"

#include "base/byte_writer.h"
#include "textures/bitmap8_layout.h"

namespace ardunel {

namespace {

// Pixels per metre that editors write for 72 dots per inch; nothing reads it.
constexpr int32_t kPixelsPerMetre = 2835;

} // namespace

std::vector<uint8_t> EncodeBitmap8(const Bitmap8& bitmap) {
    const uint32_t width = static_cast<uint32_t>(bitmap.width);
    const uint32_t height = static_cast<uint32_t>(bitmap.height);
    // Rounds up to a whole number of alignment units: with an alignment of 4, a width of 5 gives
    // (5 + 3) / 4 * 4 = 8.
    const uint32_t rowBytes = (width + bmp::kRowAlignment - 1) / bmp::kRowAlignment *
                              static_cast<uint32_t>(bmp::kRowAlignment);
    const uint32_t paletteBytes =
        static_cast<uint32_t>(bitmap.paletteCount) * static_cast<uint32_t>(bmp::kPaletteEntrySize);
    const uint32_t pixelOffset = static_cast<uint32_t>(bmp::kHeadersSize) + paletteBytes;
    ByteWriter out;
    out.Raw(std::string_view("BM"));
    out.U32(pixelOffset + rowBytes * height);
    out.U32(0);
    out.U32(pixelOffset);
    out.U32(bmp::kInfoHeaderSizes[0]);
    out.I32(bitmap.width);
    out.I32(bitmap.height);
    out.U16(1); // planes
    out.U16(bmp::kEightBits);
    out.U32(bmp::kUncompressed);
    out.U32(rowBytes * height);
    out.I32(kPixelsPerMetre);
    out.I32(kPixelsPerMetre);
    out.U32(static_cast<uint32_t>(bitmap.paletteCount));
    out.U32(0); // every colour matters
    out.Raw(std::span(bitmap.palette).first(paletteBytes));
    for (uint32_t row = 0; row < height; ++row) {
        // Rows go out in stored order; a positive height in the header means that the first is the
        // bottom one.
        out.Raw(std::span(bitmap.pixels).subspan(size_t(row) * width, width));
        out.Zeros(rowBytes - width);
    }
    return std::move(out.Bytes());
}

} // namespace ardunel
