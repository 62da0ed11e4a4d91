/*
 * Builds Windows bitmap files as bytes in memory, appended in file order to one ByteWriter. The
 * 8-bit encoder first derives the colour count and padded row size, since the headers state
 * offsets and sizes before the data exists. Palette and rows must then follow at once, or the
 * stated pixel offset would be wrong.
 */
#include "writers/bitmap_file_writer.h"

namespace ardunel {

void WriteBitmapHeaders(ByteWriter& w, int32_t width, int32_t height, uint16_t bitsPerPixel,
                        uint32_t coloursUsed, uint32_t paletteEntries, uint32_t rowSize) {
    // Negating in 64 bits keeps the lowest int32_t from overflowing; a height of -6 counts as 6
    // rows.
    const uint32_t rows = static_cast<uint32_t>(height < 0 ? -int64_t{height} : height);
    const uint32_t pixelOffset = 54 + paletteEntries * 4;
    const uint32_t imageSize = rowSize * rows;
    w.U8('B');
    w.U8('M');
    w.U32(pixelOffset + imageSize); // file size
    w.U32(0);                       // reserved
    w.U32(pixelOffset);
    w.U32(40); // info header size
    w.I32(width);
    w.I32(height);
    w.U16(1); // planes
    w.U16(bitsPerPixel);
    w.U32(0); // no compression
    w.U32(imageSize);
    w.U32(2835); // pixels per metre, both ways
    w.U32(2835);
    w.U32(coloursUsed);
    w.U32(0); // important colours
}

std::vector<uint8_t> EncodeBitmap8File(int32_t width, int32_t height,
                                       std::span<const uint8_t> palette,
                                       std::span<const uint8_t> pixels) {
    const uint32_t colours = static_cast<uint32_t>(palette.size() / 4);
    // Rounds up to a multiple of four: width 5 gives 8, width 4 stays 4.
    const uint32_t rowSize = (static_cast<uint32_t>(width) + 3) / 4 * 4;
    ByteWriter w;
    WriteBitmapHeaders(w, width, height, 8, colours, colours, rowSize);
    for (uint8_t byte : palette)
        w.U8(byte);
    for (int32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < rowSize; ++x)
            w.U8(x < static_cast<uint32_t>(width)
                     ? pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]
                     : 0);
    return w.Bytes();
}

} // namespace ardunel
