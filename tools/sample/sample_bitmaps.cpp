#include "sample/sample_bitmaps.h"

#include "platform/file_system.h"
#include "writers/bitmap_file_writer.h"

namespace ardunel {

namespace {

constexpr int kColours = 16;
constexpr int kSlatPeriod = 8; // a slat of six rows, then a gap of two
constexpr int kSlatRows = 6;

Bitmap8 BlankBitmap(int size, int colours) {
    Bitmap8 bitmap;
    bitmap.width = bitmap.height = size;
    bitmap.paletteCount = colours;
    bitmap.pixels.assign(static_cast<size_t>(size) * static_cast<size_t>(size), 0);
    bitmap.palette.assign(static_cast<size_t>(colours) * 4, 0);
    return bitmap;
}

void SetColour(Bitmap8& bitmap, int index, Rgb rgb) {
    uint8_t* entry = bitmap.palette.data() + static_cast<size_t>(index) * 4;
    entry[0] = rgb[2]; // blue, green, red, as bitmap files store them
    entry[1] = rgb[1];
    entry[2] = rgb[0];
}

uint8_t Blend(uint8_t from, uint8_t to, int step, int steps) {
    return static_cast<uint8_t>(from + (to - from) * step / steps);
}

// A repeatable scatter of values 0 to 15 over the pixels.
int Fleck(int x, int y) {
    uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<int>(h & 15u);
}

// The palette index of a pixel; rows count from the bottom, as the file stores them.
int PixelIndex(TexturePattern pattern, int size, int x, int y) {
    switch (pattern) {
    case TexturePattern::Gradient:
        return y * (kColours - 1) / (size - 1);
    case TexturePattern::Flecked:
        return 5 + Fleck(x, y) / 3; // 5 to 10: an even tone
    case TexturePattern::Planks: {
        int board = y / 8;
        if (y % 8 == 0)
            return 1; // the seam between two boards
        return 7 + (board * 3 + (x + board * 5) / 6) % 4 + Fleck(x, y) / 8;
    }
    case TexturePattern::Slats:
        if (y % kSlatPeriod >= kSlatRows)
            return 0; // a gap, made transparent by the opacity map
        return 6 + (x / 4 + y) % 3 + Fleck(x, y) / 6;
    }
    return 0;
}

} // namespace

Bitmap8 MakeTexture(TexturePattern pattern, int size, Rgb dark, Rgb light) {
    Bitmap8 bitmap = BlankBitmap(size, kColours);
    for (int i = 0; i < kColours; ++i)
        SetColour(bitmap, i,
                  {Blend(dark[0], light[0], i, kColours - 1),
                   Blend(dark[1], light[1], i, kColours - 1),
                   Blend(dark[2], light[2], i, kColours - 1)});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            bitmap.pixels[static_cast<size_t>(y) * static_cast<size_t>(size) +
                          static_cast<size_t>(x)] =
                static_cast<uint8_t>(PixelIndex(pattern, size, x, y));
    return bitmap;
}

Bitmap8 MakeSlatMask(int size) {
    Bitmap8 mask = BlankBitmap(size, 2);
    SetColour(mask, 0, {0, 0, 0});
    SetColour(mask, 1, {255, 255, 255});
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            mask.pixels[static_cast<size_t>(y) * static_cast<size_t>(size) +
                        static_cast<size_t>(x)] = y % kSlatPeriod >= kSlatRows ? 0 : 1;
    return mask;
}

bool WriteBitmapFile(const Bitmap8& bitmap, const std::string& path) {
    std::vector<uint8_t> bytes =
        EncodeBitmap8File(bitmap.width, bitmap.height, bitmap.palette, bitmap.pixels);
    return WriteFileAtomically(path, bytes);
}

} // namespace ardunel
