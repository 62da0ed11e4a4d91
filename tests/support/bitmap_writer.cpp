#include "support/bitmap_writer.h"

#include "scene/byte_writer.h"

namespace ardunel::test {

TestBitmap PatternBitmap(int width, int height, uint32_t seed, int paletteCount) {
    TestBitmap bitmap;
    bitmap.width = width;
    bitmap.height = height;
    for (int i = 0; i < paletteCount; ++i) {
        uint32_t c = static_cast<uint32_t>(i) * 2654435761u + seed * 40503u;
        bitmap.palette.insert(bitmap.palette.end(),
                              {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                               static_cast<uint8_t>(c >> 16), 0});
    }
    bitmap.pixels.resize(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bitmap.At(x, y) = static_cast<uint8_t>(
                (static_cast<uint32_t>(x) * 7 + static_cast<uint32_t>(y) * 13 + seed * 29) %
                static_cast<uint32_t>(paletteCount));
    return bitmap;
}

std::vector<uint8_t> EncodeBitmap(const TestBitmap& bitmap) {
    const uint32_t colours = static_cast<uint32_t>(bitmap.palette.size() / 4);
    const uint32_t rowSize = (static_cast<uint32_t>(bitmap.width) + 3) / 4 * 4;
    const uint32_t pixelOffset = 54 + colours * 4;
    const uint32_t imageSize = rowSize * static_cast<uint32_t>(bitmap.height);
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(pixelOffset + imageSize); // file size
    w.U32(0);                       // reserved
    w.U32(pixelOffset);
    w.U32(40); // info header size
    w.I32(bitmap.width);
    w.I32(bitmap.height);
    w.U16(1); // planes
    w.U16(8); // bits per pixel
    w.U32(0); // no compression
    w.U32(imageSize);
    w.U32(2835); // pixels per metre, both ways
    w.U32(2835);
    w.U32(colours); // colours used
    w.U32(0);       // important colours
    for (uint8_t byte : bitmap.palette)
        w.U8(byte);
    for (int y = 0; y < bitmap.height; ++y)
        for (uint32_t x = 0; x < rowSize; ++x)
            w.U8(x < static_cast<uint32_t>(bitmap.width) ? bitmap.At(static_cast<int>(x), y) : 0);
    return w.Bytes();
}

} // namespace ardunel::test
