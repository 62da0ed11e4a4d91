/*
 * Ties the header values of a bitmap file to their places in its bytes. A plain struct holds the
 * values, and a RecordFormat specialisation pairs its members with byte offsets, which PeekRecord
 * and WriteRecord callers rely on when they pass the struct. A new member needs its entry in that
 * table too.
 */
#pragma once

#include "base/record_fields.h"
#include "formats/bitmaps/bitmap8_layout.h"

#include <cstdint>
#include <tuple>

namespace ardunel {

// The file header and the 40-byte info header of a bitmap file, described once for the bitmap
// readers and the writer (base/record_fields.h). Larger info headers start with the same fields.
struct BitmapHeaders {
    // This default and that of planes stand in the written file, since the writer sets neither.
    uint16_t signature = bmp::kSignatureWord;
    uint32_t fileSize = 0;
    uint32_t pixelOffset = 0;
    // Also locates the palette, at 14 plus this size: 54 for a 40-byte header, 122 for a 108-byte
    // one.
    uint32_t infoHeaderSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint16_t planes = 1;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    int32_t pixelsPerMetreX = 0;
    int32_t pixelsPerMetreY = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;
};

template <> struct RecordFormat<BitmapHeaders> {
    static constexpr size_t kSize = bmp::kHeadersSize;
    // Offsets are explicit because the struct's memory layout differs from the file's: the 10 - 6
    // = 4 reserved bytes have no member, and alignment may add padding after signature.
    static constexpr auto kParts =
        std::tuple{Field{bmp::kSignature, &BitmapHeaders::signature},
                   Field{bmp::kFileSize, &BitmapHeaders::fileSize},
                   Zeros{bmp::kReserved, bmp::kPixelOffset - bmp::kReserved},
                   Field{bmp::kPixelOffset, &BitmapHeaders::pixelOffset},
                   Field{bmp::kInfoHeader, &BitmapHeaders::infoHeaderSize},
                   Field{bmp::kWidth, &BitmapHeaders::width},
                   Field{bmp::kHeight, &BitmapHeaders::height},
                   Field{bmp::kPlanes, &BitmapHeaders::planes},
                   Field{bmp::kBitsPerPixel, &BitmapHeaders::bitsPerPixel},
                   Field{bmp::kCompression, &BitmapHeaders::compression},
                   Field{bmp::kImageSize, &BitmapHeaders::imageSize},
                   Field{bmp::kPixelsPerMetreX, &BitmapHeaders::pixelsPerMetreX},
                   Field{bmp::kPixelsPerMetreY, &BitmapHeaders::pixelsPerMetreY},
                   Field{bmp::kColoursUsed, &BitmapHeaders::coloursUsed},
                   Field{bmp::kColoursImportant, &BitmapHeaders::coloursImportant}};
};

} // namespace ardunel
