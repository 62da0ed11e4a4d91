#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel::bmp {

// Byte offsets of the fields of a BITMAPFILEHEADER followed by an info header. Every info
// header the reader takes starts with the fields of the 40-byte BITMAPINFOHEADER; the larger
// ones (V4, V5) only add colour-space fields after them.
constexpr size_t kSignature = 0;         // "BM"
constexpr size_t kFileSize = 2;          // u32
constexpr size_t kReserved = 6;          // two u16, 0
constexpr size_t kPixelOffset = 10;      // u32: where the pixel rows start
constexpr size_t kInfoHeader = 14;       // the info header, starting with its own size (u32)
constexpr size_t kWidth = 18;            // i32
constexpr size_t kHeight = 22;           // i32; negative for top-down rows
constexpr size_t kPlanes = 26;           // u16, 1
constexpr size_t kBitsPerPixel = 28;     // u16
constexpr size_t kCompression = 30;      // u32
constexpr size_t kImageSize = 34;        // u32: bytes of the pixel rows
constexpr size_t kPixelsPerMetreX = 38;  // i32
constexpr size_t kPixelsPerMetreY = 42;  // i32
constexpr size_t kColoursUsed = 46;      // u32: 0 means the full table
constexpr size_t kColoursImportant = 50; // u32: 0 means all
constexpr size_t kHeadersSize = 54;      // with a 40-byte info header

// "BM" read as a little-endian u16.
constexpr uint16_t kSignatureWord = 'B' | 'M' << 8;

// Info header sizes: BITMAPINFOHEADER, its V2 and V3 extensions (colour masks), V4 and V5.
constexpr uint32_t kInfoHeaderSizes[] = {40, 52, 56, 108, 124};

constexpr uint32_t kUncompressed = 0; // BI_RGB
constexpr uint32_t kRle8 = 1;         // BI_RLE8

// The escapes of an RLE8 stream: a 0 count followed by one of these; a larger second byte
// starts an absolute run of that many pixels.
constexpr uint8_t kEndOfLine = 0;
constexpr uint8_t kEndOfBitmap = 1;
constexpr uint8_t kDelta = 2; // followed by the columns and rows to move right and up

constexpr uint16_t kEightBits = 8;
constexpr int32_t kMaxPaletteCount = 256;
constexpr size_t kPaletteEntrySize = 4;
// Rows are stored padded to a multiple of this many bytes; absolute runs to whole words.
constexpr uint64_t kRowAlignment = 4;

} // namespace ardunel::bmp
