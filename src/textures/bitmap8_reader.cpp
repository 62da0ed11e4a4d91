/*
 * Checks 8-bit bitmaps and unpacks them into tightly packed pixel rows. The Parse functions work
 * on bytes in memory, and LoadBitmap8 and ReadBitmap8Header read a file and pass it to them.
 * ParseBitmap8Header makes all the size checks, and ParseBitmap8 cuts palette and rows out of the
 * file relying on them. IsValid8BitBmp stands apart: it reads only the first bytes and prints
 * nothing.
 */
#include "base/byte_cursor.h"
#include "platform/file_system.h"
#include "textures/bitmap8.h"
#include "textures/bitmap8_layout.h"

#include <cstdio>

namespace ardunel {

namespace {

// Files larger than this cannot hold a texture of ours.
constexpr uint64_t kMaxBitmapFileSize = uint64_t{1} << 30;

// Rounds up to the next multiple of 4: a width of 5 gives (5 + 3) / 4 * 4 = 8, and 8 stays 8. The
// width must not be negative, as the cast would make it huge.
uint64_t PaddedRowSize(int32_t width) {
    uint64_t row = static_cast<uint64_t>(width);
    return (row + bmp::kRowAlignment - 1) / bmp::kRowAlignment * bmp::kRowAlignment;
}

} // namespace

std::optional<Bitmap8Header> ParseBitmap8Header(std::span<const uint8_t> file,
                                                const Diagnostics& diagnostics) {
    ByteCursor cursor(file);
    if (cursor.U8() != 'B' || cursor.U8() != 'M') {
        diagnostics.Print("\nERROR! not a valid BMP file :P\n");
        return std::nullopt;
    }
    if (!cursor.Seek(bmp::kBitsPerPixel))
        return std::nullopt;
    uint16_t bitsPerPixel = cursor.U16();
    // Tested before the depth is compared, so a file cut off here fails without the message about
    // the depth.
    if (!cursor.Ok())
        return std::nullopt;
    if (bitsPerPixel != bmp::kEightBits) {
        diagnostics.Print("\nERROR! Not an 8-bit paletted bitmap. :P \n");
        return std::nullopt;
    }

    Bitmap8Header header;
    // The seeks and reads that follow are not tested singly; the one Ok() after the last of them
    // covers the group.
    cursor.Seek(bmp::kPixelOffset);
    header.pixelOffset = cursor.U32();
    cursor.Seek(bmp::kWidth);
    header.width = cursor.I32();
    // Height directly follows width in the header, so no seek is needed.
    header.height = cursor.I32();
    cursor.Seek(bmp::kColoursUsed);
    uint32_t coloursUsed = cursor.U32();
    if (!cursor.Ok())
        return std::nullopt;
    // Top-down (negative height) and empty bitmaps have no meaning as textures.
    if (header.width <= 0 || header.height <= 0)
        return std::nullopt;
    header.paletteCount =
        coloursUsed == 0 || coloursUsed > static_cast<uint32_t>(bmp::kMaxPaletteCount)
            ? bmp::kMaxPaletteCount
            : static_cast<int32_t>(coloursUsed);

    // Everything the headers announce must lie inside the file.
    uint64_t paletteEnd = bmp::kPalette + uint64_t{static_cast<uint32_t>(header.paletteCount)} *
                                              bmp::kPaletteEntrySize;
    // Cannot overflow: width and height are positive and below 2^31, so the product stays below
    // 2^62.
    uint64_t pixelEnd = uint64_t{header.pixelOffset} +
                        PaddedRowSize(header.width) * static_cast<uint64_t>(header.height);
    if (paletteEnd > file.size() || pixelEnd > file.size())
        return std::nullopt;
    return header;
}

std::optional<Bitmap8> ParseBitmap8(std::span<const uint8_t> file, const Diagnostics& diagnostics) {
    auto header = ParseBitmap8Header(file, diagnostics);
    if (!header)
        return std::nullopt;

    Bitmap8 bitmap;
    bitmap.width = header->width;
    bitmap.height = header->height;
    bitmap.paletteCount = header->paletteCount;
    // Inside the file because the header check compared the palette's end with the file size.
    auto palette = file.subspan(bmp::kPalette,
                                static_cast<size_t>(header->paletteCount) * bmp::kPaletteEntrySize);
    bitmap.palette.assign(palette.begin(), palette.end());

    size_t width = static_cast<size_t>(header->width);
    size_t height = static_cast<size_t>(header->height);
    size_t fileRow = static_cast<size_t>(PaddedRowSize(header->width));
    bitmap.pixels.resize(width * height);
    // Leaves the row padding behind. With width 5 and pixelOffset 1078, rows 0 and 1 are read at
    // 1078 and 1086 and land at pixels 0 and 5.
    for (size_t y = 0; y < height; ++y) {
        auto row = file.subspan(header->pixelOffset + y * fileRow, width);
        std::copy(row.begin(), row.end(), bitmap.pixels.begin() + y * width);
    }
    return bitmap;
}

std::optional<Bitmap8> LoadBitmap8(const std::string& path, const Diagnostics& diagnostics) {
    auto file = ReadWholeFile(path, kMaxBitmapFileSize);
    if (!file)
        return std::nullopt;
    return ParseBitmap8(*file, diagnostics);
}

std::optional<Bitmap8Header> ReadBitmap8Header(const std::string& path,
                                               const Diagnostics& diagnostics) {
    // Reads the whole file although only headers are wanted, since the check compares the
    // announced ends with the file's size.
    auto file = ReadWholeFile(path, kMaxBitmapFileSize);
    if (!file)
        return std::nullopt;
    return ParseBitmap8Header(*file, diagnostics);
}

bool IsValid8BitBmp(const std::string& path) {
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return false;
    // Just long enough, at 30 bytes, to include the bits-per-pixel field; a shorter file is
    // refused.
    uint8_t start[bmp::kBitsPerPixel + 2] = {};
    if (std::fread(start, 1, sizeof start, file.get()) != sizeof start)
        return false;
    ByteCursor cursor(start);
    bool signature = cursor.U8() == 'B' && cursor.U8() == 'M';
    cursor.Seek(bmp::kBitsPerPixel);
    // A true result says nothing about dimensions, palette or pixel rows, so ParseBitmap8 may
    // still refuse the file.
    return signature && cursor.U16() == bmp::kEightBits && cursor.Ok();
}

} // namespace ardunel
