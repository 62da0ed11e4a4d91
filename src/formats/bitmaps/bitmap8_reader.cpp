#include "base/byte_cursor.h"
#include "formats/bitmaps/bitmap8.h"
#include "formats/bitmaps/bitmap8_layout.h"
#include "formats/bitmaps/bitmap_headers.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace ardunel {

namespace {

// Files larger than this cannot hold a texture of ours.
constexpr uint64_t kMaxBitmapFileSize = uint64_t{1} << 30;
// A compressed file can announce a huge picture in a few bytes; one of more pixels than this (far
// more than a texture page holds) is not decoded.
constexpr uint64_t kMaxCompressedPixels = uint64_t{1} << 26;

uint64_t PaddedRowSize(uint64_t width) {
    return (width + bmp::kRowAlignment - 1) / bmp::kRowAlignment * bmp::kRowAlignment;
}

// What the headers announce, checked to be a picture the reader can decode.
struct BitmapLayout {
    size_t width = 0;
    size_t rows = 0;
    bool topDown = false;
    uint32_t compression = bmp::kUncompressed;
    uint32_t pixelOffset = 0;
    size_t paletteOffset = 0;
    int32_t paletteCount = 0;
};

bool IsKnownInfoHeaderSize(uint32_t size) {
    return std::ranges::find(bmp::kInfoHeaderSizes, size) != std::end(bmp::kInfoHeaderSizes);
}

std::optional<BitmapLayout> ReadLayout(ByteCursor& cursor, const Diagnostics& diagnostics) {
    if (cursor.U8() != 'B' || cursor.U8() != 'M') {
        diagnostics.Print("\nERROR! not a valid BMP file :P\n");
        return std::nullopt;
    }
    cursor.Seek(0);
    const auto headers = PeekRecord<BitmapHeaders>(cursor);
    if (!cursor.Ok())
        return std::nullopt;
    if (headers.bitsPerPixel != bmp::kEightBits) {
        diagnostics.Print("\nERROR! Not an 8-bit paletted bitmap. :P \n");
        return std::nullopt;
    }
    const uint32_t compression = headers.compression;
    if (!IsKnownInfoHeaderSize(headers.infoHeaderSize) ||
        (compression != bmp::kUncompressed && compression != bmp::kRle8))
        return std::nullopt;
    const int32_t width = headers.width;
    const int32_t height = headers.height;
    // An empty bitmap has no meaning as a texture.
    if (width <= 0 || height == 0)
        return std::nullopt;

    BitmapLayout layout;
    layout.width = static_cast<size_t>(width);
    layout.topDown = height < 0;
    layout.rows = static_cast<size_t>(height < 0 ? -int64_t{height} : int64_t{height});
    layout.compression = compression;
    layout.pixelOffset = headers.pixelOffset;
    layout.paletteOffset = bmp::kInfoHeader + headers.infoHeaderSize;
    const uint32_t coloursUsed = headers.coloursUsed;
    layout.paletteCount =
        coloursUsed == 0 || coloursUsed > static_cast<uint32_t>(bmp::kMaxPaletteCount)
            ? bmp::kMaxPaletteCount
            : static_cast<int32_t>(coloursUsed);
    return layout;
}

// Rows of `width` bytes stored padded to whole words.
bool ReadUncompressedRows(ByteCursor& cursor, const BitmapLayout& layout,
                          std::vector<uint8_t>& pixels) {
    const uint64_t fileRow = PaddedRowSize(layout.width);
    // Both factors are below 2^32, so the product cannot overflow; every row, its padding
    // included, must lie inside the file before anything is allocated.
    if (!cursor.Seek(layout.pixelOffset) || fileRow * layout.rows > cursor.Remaining())
        return false;
    pixels.resize(layout.width * layout.rows);
    for (size_t y = 0; y < layout.rows; ++y) {
        auto row = cursor.Take(layout.width);
        cursor.Skip(static_cast<size_t>(fileRow) - layout.width);
        std::ranges::copy(row, pixels.begin() + static_cast<std::ptrdiff_t>(y * layout.width));
    }
    return cursor.Ok();
}

// Decodes an RLE8 stream into rows of `width` bytes, in the stream's row order. Pixels the
// stream skips (by a delta, an early end of line or an early end of the bitmap) keep index 0.
// A run may reach into the padding of its row, as encoders that compress the padded rows write
// it; what lands there is dropped. A run or delta beyond the padded row or the last row, or a
// stream that ends before its end-of-bitmap escape, is damage.
class Rle8Decoder {
public:
    Rle8Decoder(ByteCursor stream, size_t width, size_t rows, std::vector<uint8_t>& pixels)
        : stream_(stream), width_(width), rowRoom_(PaddedRowSize(width)), rows_(rows),
          pixels_(pixels) {}

    bool Decode() {
        for (;;) {
            const uint8_t count = stream_.U8();
            const uint8_t code = stream_.U8();
            if (!stream_.Ok())
                return false;
            if (count != 0) {
                if (!Fill(count, code))
                    return false;
            } else if (code == bmp::kEndOfBitmap) {
                return true;
            } else if (!Escape(code)) {
                return false;
            }
        }
    }

private:
    bool Fits(size_t count) const { return y_ < rows_ && count <= rowRoom_ - x_; }
    size_t Visible(size_t count) const { return x_ < width_ ? std::min(count, width_ - x_) : 0; }
    std::vector<uint8_t>::iterator Here() {
        return pixels_.begin() + static_cast<std::ptrdiff_t>(y_ * width_ + x_);
    }

    bool Fill(size_t count, uint8_t value) {
        if (!Fits(count))
            return false;
        std::fill_n(Here(), Visible(count), value);
        x_ += count;
        return true;
    }

    bool Escape(uint8_t code) {
        if (code == bmp::kEndOfLine) {
            x_ = 0;
            return ++y_ <= rows_;
        }
        if (code == bmp::kDelta) {
            x_ += stream_.U8();
            y_ += stream_.U8();
            return stream_.Ok() && x_ <= rowRoom_ && y_ <= rows_;
        }
        // An absolute run of `code` pixels, padded to a whole word.
        auto literal = stream_.Take(code);
        stream_.Skip(code % 2);
        if (!stream_.Ok() || !Fits(code))
            return false;
        std::copy_n(literal.begin(), Visible(code), Here());
        x_ += code;
        return true;
    }

    ByteCursor stream_;
    const size_t width_;
    const size_t rowRoom_;
    const size_t rows_;
    std::vector<uint8_t>& pixels_;
    size_t x_ = 0;
    size_t y_ = 0;
};

bool DecodeRle8Rows(ByteCursor& cursor, const BitmapLayout& layout, std::vector<uint8_t>& pixels) {
    if (layout.width > kMaxCompressedPixels || layout.rows > kMaxCompressedPixels / layout.width ||
        !cursor.Seek(layout.pixelOffset))
        return false;
    pixels.assign(layout.width * layout.rows, 0);
    return Rle8Decoder(cursor.Slice(cursor.Remaining()), layout.width, layout.rows, pixels)
        .Decode();
}

// Whole rows are copied, not swapped byte by byte: a compressed file of a few kilobytes can
// announce tens of millions of pixels, and a byte-wise swap of those took seconds in the
// unoptimised sanitizer build the fuzz targets run in.
void ReverseRows(std::vector<uint8_t>& pixels, size_t width, size_t rows) {
    std::vector<uint8_t> row(width);
    for (size_t top = 0, bottom = rows - 1; top < bottom; ++top, --bottom) {
        uint8_t* upper = pixels.data() + top * width;
        uint8_t* lower = pixels.data() + bottom * width;
        std::memcpy(row.data(), upper, width);
        std::memcpy(upper, lower, width);
        std::memcpy(lower, row.data(), width);
    }
}

} // namespace

std::optional<Bitmap8> ParseBitmap8(std::span<const uint8_t> file, const Diagnostics& diagnostics) {
    ByteCursor cursor(file);
    auto layout = ReadLayout(cursor, diagnostics);
    if (!layout)
        return std::nullopt;

    Bitmap8 bitmap;
    bitmap.width = static_cast<int32_t>(layout->width);
    bitmap.height = static_cast<int32_t>(layout->rows);
    bitmap.paletteCount = layout->paletteCount;
    cursor.Seek(layout->paletteOffset);
    auto palette = cursor.Take(static_cast<size_t>(layout->paletteCount) * bmp::kPaletteEntrySize);
    if (!cursor.Ok())
        return std::nullopt;
    bitmap.palette.assign(palette.begin(), palette.end());

    const bool decoded = layout->compression == bmp::kRle8
                             ? DecodeRle8Rows(cursor, *layout, bitmap.pixels)
                             : ReadUncompressedRows(cursor, *layout, bitmap.pixels);
    if (!decoded)
        return std::nullopt;
    // Textures are kept bottom row first, as an ordinary bitmap file has them.
    if (layout->topDown)
        ReverseRows(bitmap.pixels, layout->width, layout->rows);
    return bitmap;
}

std::optional<Bitmap8> LoadBitmap8(const std::string& path, const Diagnostics& diagnostics) {
    auto file = ReadWholeFile(path, kMaxBitmapFileSize);
    if (!file)
        return std::nullopt;
    return ParseBitmap8(*file, diagnostics);
}

} // namespace ardunel
