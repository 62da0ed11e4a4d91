/*
 * Decodes a texture's largest level from palette indices in the page file into RGBA pixels, and
 * encodes RGBA images as PNG in two ways. EncodePng leaves the whole job to stb. QuickPngEncoder
 * builds the file itself: it filters the rows into one buffer, compresses them with a zlib stream
 * kept between images, and wraps the result in chunks in a second buffer, which the returned span
 * points into.
 */
#include "formats/textures/level_texture_image.h"

#include "formats/textures/pid_layout.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>
#include <span>
#include <stb_image_write.h>
#include <zlib.h>

namespace ardunel {

namespace {

constexpr size_t kPaletteEntryBytes = 4;
constexpr std::array<uint8_t, 8> kPngSignature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kPngBitDepth = 8;
constexpr uint8_t kPngColourTypeRgba = 6;
constexpr uint8_t kPngFilterSub = 1;

// The directory lists a texture's largest level first.
const PidEntry* LargestLevel(const PidDirectory& directory, TextureId id) {
    for (const PidEntry& entry : directory.entries)
        if (entry.id == id && !IsPackingRecord(entry))
            return &entry;
    return nullptr;
}

// The side limit bounds the image buffer sized from these fields, and a pitch of at least the
// width keeps one row from running into the next.
bool IsReadable(const PidEntry& entry) {
    return entry.width > 0 && entry.height > 0 && entry.width <= kMaxDecodedSide &&
           entry.height <= kMaxDecodedSide && entry.pitch >= entry.width;
}

} // namespace

void PutPaletteColour(const PidPalette& palette, uint8_t index, bool transparent, uint8_t* rgba) {
    const size_t at = size_t{index} * kPaletteEntryBytes;
    // The entry count and the bytes held are tested separately. Index 3 starts at byte 12 and
    // needs 16 bytes to be there; an index outside either limit becomes opaque black.
    if (index >= palette.count || at + kPaletteEntryBytes > palette.colours.size()) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
        return;
    }
    // The palette holds blue, green, red.
    rgba[0] = palette.colours[at + 2];
    rgba[1] = palette.colours[at + 1];
    rgba[2] = palette.colours[at];
    rgba[3] = transparent && index == 0 ? 0 : 255;
}

std::optional<RgbaImage> ReadLevelTexture(const PidDirectory& directory, SwpFile& pages,
                                          TextureId id) {
    const PidEntry* entry = LargestLevel(directory, id);
    if (entry == nullptr || !IsReadable(*entry) || !HasPalette(directory, entry->paletteIndex))
        return std::nullopt;
    const PidPalette& palette = directory.palettes[static_cast<size_t>(entry->paletteIndex)];
    const bool transparent = entry->transparency == pid::kTransparentEntryZero;

    RgbaImage image;
    image.width = static_cast<int>(entry->width);
    image.height = static_cast<int>(entry->height);
    image.rgba.resize(size_t{entry->width} * entry->height * 4);
    std::vector<uint8_t> row(entry->width);
    for (uint32_t y = 0; y < entry->height; ++y) {
        // Rows lie pitch bytes apart but only width bytes of each are read, which passes over the
        // padding. With offset 1000 and pitch 64, row 2 starts at 1128.
        const uint64_t offset = uint64_t{entry->swpOffset} + uint64_t{y} * entry->pitch;
        if (pages.ReadAt(offset, row) != row.size())
            return std::nullopt;
        // The pages hold the bottom row first, as an 8-bit bitmap does.
        uint8_t* out = image.rgba.data() + size_t{entry->height - 1 - y} * entry->width * 4;
        for (uint32_t x = 0; x < entry->width; ++x)
            PutPaletteColour(palette, row[x], transparent, out + size_t{x} * 4);
    }
    return image;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    // stb reads width * height * 4 bytes without being told the buffer's size, so a mismatch has
    // to stop here.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return bytes;
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* first = static_cast<const uint8_t*>(data);
        out->insert(out->end(), first, first + size);
    };
    if (stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0)
        bytes.clear();
    return bytes;
}

namespace {

void PutBigEndian(uint8_t* out, uint32_t value) {
    for (int shift = 24, i = 0; shift >= 0; shift -= 8, ++i)
        out[i] = static_cast<uint8_t>(value >> shift);
}

// Appends a chunk whose data is already in place: `length` bytes after the 8 bytes of length and
// type that start at `chunk`. Adds the CRC and returns the end of the chunk.
size_t FinishChunk(std::vector<uint8_t>& png, size_t chunk, const char (&type)[5], size_t length) {
    PutBigEndian(png.data() + chunk, static_cast<uint32_t>(length));
    std::copy_n(type, 4, png.data() + chunk + 4);
    // The CRC covers the type and the data but not the length field, hence the start at 4 and the
    // 4 extra bytes.
    const uLong crc =
        crc32(crc32(0L, Z_NULL, 0), png.data() + chunk + 4, static_cast<uInt>(length + 4));
    PutBigEndian(png.data() + chunk + 8 + length, static_cast<uint32_t>(crc));
    // Length, type and CRC take 4 bytes each: the header chunk at 8 with 13 bytes of data ends at
    // 33.
    return chunk + 12 + length;
}

} // namespace

struct QuickPngEncoder::Deflater {
    z_stream stream{};
    // Needs the zeroed stream declared above it, whose null allocator fields make zlib use its
    // own. A window of 15 also selects the zlib wrapper that PNG requires.
    bool ready = deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) == Z_OK;

    ~Deflater() {
        if (ready)
            deflateEnd(&stream);
    }
};

QuickPngEncoder::QuickPngEncoder() : deflater_(std::make_unique<Deflater>()) {}
QuickPngEncoder::~QuickPngEncoder() = default;

// Each row is led by the Sub filter: every byte less the same byte of the pixel to its left,
// which makes flat runs zeros.
void QuickPngEncoder::FilterRows(const RgbaImage& image) {
    const size_t rowBytes = size_t(image.width) * 4;
    rows_.resize((rowBytes + 1) * size_t(image.height));
    uint8_t* out = rows_.data();
    for (int y = 0; y < image.height; ++y) {
        const uint8_t* row = image.rgba.data() + size_t(y) * rowBytes;
        *out++ = kPngFilterSub;
        std::copy_n(row, 4, out);
        // The difference wraps modulo 256 and a decoder adds it back the same way: 10 after 250 is
        // stored as 16. The first pixel has no left neighbour and was copied unchanged.
        for (size_t i = 4; i < rowBytes; ++i)
            out[i] = static_cast<uint8_t>(row[i] - row[i - 4]);
        out += rowBytes;
    }
}

std::span<const uint8_t> QuickPngEncoder::Encode(const RgbaImage& image) {
    if (!deflater_->ready || image.width <= 0 || image.height <= 0 ||
        image.width > kMaxDecodedSide || image.height > kMaxDecodedSide ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return {};
    FilterRows(image);
    z_stream& stream = deflater_->stream;
    // Starts a new stream in the memory already allocated and sets total_out back to 0, which the
    // data chunk's length depends on.
    if (deflateReset(&stream) != Z_OK)
        return {};
    // The buffer only grows, so that a run of images of one size fills it without clearing.
    constexpr size_t kHeaderChunk = 13;
    // The most the filtered rows can take once compressed, so the single deflate call below has
    // room to finish.
    const size_t bound = deflateBound(&stream, static_cast<uLong>(rows_.size()));
    const size_t idat = kPngSignature.size() + 12 + kHeaderChunk;
    png_.resize(std::max(png_.size(), idat + 12 + bound + 12));
    std::copy(kPngSignature.begin(), kPngSignature.end(), png_.begin());
    uint8_t* header = png_.data() + kPngSignature.size() + 8;
    PutBigEndian(header, static_cast<uint32_t>(image.width));
    PutBigEndian(header + 4, static_cast<uint32_t>(image.height));
    // Bit depth, colour type, then compression, filter and interlace methods 0.
    const uint8_t rest[] = {kPngBitDepth, kPngColourTypeRgba, 0, 0, 0};
    std::copy(std::begin(rest), std::end(rest), header + 8);
    FinishChunk(png_, kPngSignature.size(), "IHDR", kHeaderChunk);

    stream.next_in = rows_.data();
    stream.avail_in = static_cast<uInt>(rows_.size());
    // Leaves 8 bytes for the length and type, which FinishChunk fills in once the compressed size
    // is known.
    stream.next_out = png_.data() + idat + 8;
    stream.avail_out = static_cast<uInt>(bound);
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return {};
    const size_t iend = FinishChunk(png_, idat, "IDAT", stream.total_out);
    const size_t end = FinishChunk(png_, iend, "IEND", 0);
    // Cut at the end of this image, since png_ may still be longer from a larger one. The span
    // holds until the next Encode or the encoder's destruction.
    return std::span(png_.data(), end);
}

// Copies the bytes out, because the span points into an encoder that is gone on return.
std::vector<uint8_t> EncodePngQuickly(const RgbaImage& image) {
    QuickPngEncoder encoder;
    std::span<const uint8_t> png = encoder.Encode(image);
    return {png.begin(), png.end()};
}

} // namespace ardunel
