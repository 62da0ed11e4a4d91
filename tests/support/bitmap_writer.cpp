/*
 * Makes palettized bitmaps for tests in two ways. PatternBitmap and EncodeBitmap go through the
 * program's own file writer, while MakeBmp takes its header fields from a layout and writes
 * palette and pixel bytes itself, so that header and contents may disagree.
 */
#include "support/bitmap_writer.h"

#include "writers/bitmap_file_writer.h"

namespace ardunel::test {

TestBitmap PatternBitmap(int width, int height, uint32_t seed, int paletteCount) {
    TestBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    for (int i = 0; i < paletteCount; ++i) {
        // Unsigned arithmetic wraps on purpose, and the low three bytes become blue, green and
        // red. Entry 0 with seed 1 gives 40503, hence blue 55, green 158, red 0.
        uint32_t c = static_cast<uint32_t>(i) * 2654435761u + seed * 40503u;
        bitmap.palette.insert(bitmap.palette.end(),
                              {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                               static_cast<uint8_t>(c >> 16), 0});
    }
    bitmap.pixels.resize(static_cast<size_t>(width) * height);
    // The remainder keeps each index inside the palette, so paletteCount must be 1 to 256. Pixel
    // (1, 1) with seed 1 and 256 colours is 7 + 13 + 29 = 49.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.At(x, y) = static_cast<uint8_t>(
                (static_cast<uint32_t>(x) * 7 + static_cast<uint32_t>(y) * 13 + seed * 29) %
                static_cast<uint32_t>(paletteCount));
    return bitmap;
}

std::vector<uint8_t> EncodeBitmap(const TestBitmap& bitmap) {
    return EncodeBitmap8File(bitmap.width, bitmap.height, bitmap.palette, bitmap.pixels);
}

std::vector<uint8_t> MakeBmp(const BmpLayout& layout) {
    const uint32_t entries = layout.paletteEntries != 0 ? layout.paletteEntries
                             : layout.coloursUsed != 0  ? layout.coloursUsed
                                                        : 256;
    // Rounds up to four bytes: a width of 5 at 8 bits gives (5 + 3) / 4 * 4 = 8.
    const uint32_t rowSize =
        (static_cast<uint32_t>(layout.width) * layout.bitsPerPixel / 8 + 3) / 4 * 4;
    // A negative height goes into the header unchanged, but its magnitude decides how many rows
    // are written.
    const int32_t rows = layout.height < 0 ? -layout.height : layout.height;
    ByteWriter w;
    WriteBitmapHeaders(w, layout.width, layout.height, layout.bitsPerPixel, layout.coloursUsed,
                       entries, rowSize);
    for (uint32_t i = 0; i < entries; ++i) {
        w.U8(static_cast<uint8_t>(i));       // blue
        w.U8(static_cast<uint8_t>(255 - i)); // green
        w.U8(static_cast<uint8_t>(i / 2));   // red
        w.U8(0);
    }
    for (int y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < rowSize; ++x)
            w.U8(x < static_cast<uint32_t>(layout.width) && layout.bitsPerPixel == 8
                     ? layout.pixel(static_cast<int>(x), y)
                     : 0xEE); // padding, or pixels of other depths
    }
    return w.Bytes();
}

} // namespace ardunel::test
