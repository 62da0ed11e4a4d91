#include "formats/bitmaps/image_decode.h"

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "formats/bitmaps/bitmap_headers.h"
#include "formats/bitmaps/exif_orientation.h"
#include "platform/child_process.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cstdlib>
#include <stb_image.h>

namespace ardunel {

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;
// No texture source comes near this; a larger file is not read.
constexpr uint64_t kMaxImageFileSize = 256 * kMegabyte;
constexpr size_t kHeaderSize = 1 + 4 + 4;

enum : uint8_t { kNotAnImage = 0, kDecoded = 1 };

bool SideFits(int side) {
    return side >= 1 && side <= kMaxDecodedSide;
}

std::optional<RgbaImage> DecodeSource(const ImageSource& source) {
    if (source.path.empty())
        return DecodeImage(source.bytes);
    if (auto bytes = ReadWholeFile(source.path, kMaxImageFileSize))
        return DecodeImage(*bytes);
    return std::nullopt;
}

// Runs in the child, for each source in turn: the status byte, then for an image its width,
// height and pixels.
int DecodeInChild(std::span<const ImageSource> sources, int outputFd) {
    for (const ImageSource& source : sources) {
        std::optional<RgbaImage> image = DecodeSource(source);
        ByteWriter header;
        header.U8(image ? kDecoded : kNotAnImage);
        header.U32(image ? static_cast<uint32_t>(image->width) : 0);
        header.U32(image ? static_cast<uint32_t>(image->height) : 0);
        if (!WriteAllToFd(outputFd, header.Bytes()))
            return 1;
        if (image && !WriteAllToFd(outputFd, image->rgba))
            return 1;
    }
    return 0;
}

// For `files` files, one after the other: each may take the time and output of the largest
// image, and one at a time the memory.
ChildLimits ImageChildLimits(size_t files) {
    ChildLimits limits;
    // The largest image the decoder takes, twice, and the decoder's own buffers.
    limits.extraAddressSpace =
        2 * uint64_t{kMaxDecodedSide} * kMaxDecodedSide * 4 + 512 * kMegabyte;
    limits.cpuSeconds = static_cast<unsigned>(std::min<size_t>(20 * files, 600));
    limits.wallMilliseconds = limits.cpuSeconds * 1500;
    limits.maxOutputBytes =
        files * (kHeaderSize + size_t{kMaxDecodedSide} * kMaxDecodedSide * 4) + 1;
    return limits;
}

ImageLoadError ErrorOf(ChildOutcome outcome) {
    switch (outcome) {
    case ChildOutcome::Finished:
        return ImageLoadError::None;
    case ChildOutcome::CouldNotStart:
        return ImageLoadError::CouldNotStart;
    case ChildOutcome::TimedOut:
        return ImageLoadError::TimedOut;
    case ChildOutcome::OutputTooLarge:
    case ChildOutcome::Abandoned:
        return ImageLoadError::BadMessage;
    case ChildOutcome::Crashed:
        break;
    }
    return ImageLoadError::Crashed;
}

// The child's message: nothing when it is not one the child can write.
std::optional<std::optional<RgbaImage>> ReadMessage(ChildProcess& child) {
    std::vector<uint8_t> headerBytes(kHeaderSize);
    if (!child.Read(headerBytes))
        return std::nullopt;
    ByteCursor header(headerBytes);
    const uint8_t status = header.U8();
    const uint32_t width = header.U32();
    const uint32_t height = header.U32();
    if (status == kNotAnImage) {
        if (width != 0 || height != 0)
            return std::nullopt;
        return std::optional<std::optional<RgbaImage>>(std::in_place, std::nullopt);
    }
    if (status != kDecoded || width > kMaxDecodedSide || height > kMaxDecodedSide ||
        !SideFits(static_cast<int>(width)) || !SideFits(static_cast<int>(height)))
        return std::nullopt;
    RgbaImage image;
    image.width = static_cast<int>(width);
    image.height = static_cast<int>(height);
    image.rgba.resize(size_t{width} * height * 4);
    if (!child.Read(image.rgba))
        return std::nullopt;
    return std::optional<RgbaImage>(std::move(image));
}

// The decoder fills pixels missing at the end of an uncompressed BMP or TGA with zeros; such a
// file is cut short, and refused. Other kinds it checks itself, or it fails on them.
bool UncompressedPixelsComplete(std::span<const uint8_t> file) {
    ByteCursor cursor(file);
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') {
        const auto headers = PeekRecord<BitmapHeaders>(cursor);
        if (!cursor.Ok())
            return false;
        const uint32_t offset = headers.pixelOffset;
        const int32_t width = headers.width;
        const int32_t height = headers.height;
        const uint16_t bits = headers.bitsPerPixel;
        const uint32_t compression = headers.compression;
        if (compression != 0 && compression != 3) // not plain or bit-field pixels
            return true;
        const uint64_t rowBytes = (uint64_t(std::abs(int64_t{width})) * bits + 31) / 32 * 4;
        return uint64_t{offset} + rowBytes * uint64_t(std::abs(int64_t{height})) <= file.size();
    }
    const bool png = file.size() >= 4 && file[0] == 0x89 && file[1] == 'P';
    const bool jpeg = file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8;
    const uint8_t tgaType = file.size() >= 18 ? file[2] : 0;
    if (png || jpeg || (tgaType != 1 && tgaType != 2 && tgaType != 3))
        return true;
    // An uncompressed TGA: its header, the image id, the colour map, then the pixels.
    const uint64_t mapBytes = uint64_t{cursor.U16At(5)} * ((file[7] + 7u) / 8u);
    const uint64_t pixelBytes =
        uint64_t{cursor.U16At(12)} * cursor.U16At(14) * ((file[16] + 7u) / 8u);
    return cursor.Ok() && 18u + file[0] + mapBytes + pixelBytes <= file.size();
}

} // namespace

std::optional<RgbaImage> DecodeImage(std::span<const uint8_t> file) {
    // The decoder takes lengths as int.
    if (file.empty() || file.size() > kMaxImageFileSize)
        return std::nullopt;
    const auto* data = file.data();
    const int length = static_cast<int>(file.size());
    int width = 0;
    int height = 0;
    int channels = 0;
    // The header first: a size beyond what a texture can be is refused before any pixel
    // memory is taken.
    if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0 || !SideFits(width) ||
        !SideFits(height) || !UncompressedPixelsComplete(file))
        return std::nullopt;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
    if (pixels == nullptr)
        return std::nullopt;
    RgbaImage image;
    if (SideFits(width) && SideFits(height)) {
        image.width = width;
        image.height = height;
        image.rgba.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
    }
    stbi_image_free(pixels);
    if (image.rgba.empty())
        return std::nullopt;
    // A camera records how it was held instead of turning the pixels, and the decoder ignores
    // that: a photo would become a texture lying on its side. Only a JPEG has an orientation other
    // than upright. Turned after the decoder's pixels are freed, so that no more than two copies
    // of the image are held at once.
    return ApplyExifOrientation(std::move(image), JpegExifOrientation(file));
}

ImageLoadResult LoadImageFile(const std::string& path) {
    return std::move(LoadImageFiles({path}).front());
}

std::vector<ImageLoadResult> LoadImageFiles(const std::vector<std::string>& paths) {
    std::vector<ImageSource> sources;
    for (const std::string& path : paths)
        sources.push_back({path, {}});
    return LoadImages(sources);
}

std::vector<ImageLoadResult> LoadImages(const std::vector<ImageSource>& sources) {
    std::vector<ImageSource> resolved = sources;
    for (ImageSource& source : resolved)
        if (!source.path.empty())
            source.path = ResolvePath(source.path);
    const size_t count = sources.size();
    std::vector<ImageLoadResult> results(count);
    size_t next = 0;
    while (next < count) {
        const std::span<const ImageSource> rest = std::span(resolved).subspan(next);
        ChildProcess child;
        if (!child.Start([&](int outputFd) { return DecodeInChild(rest, outputFd); },
                         ImageChildLimits(rest.size()))) {
            for (; next < count; ++next)
                results[next].error = ImageLoadError::CouldNotStart;
            break;
        }
        // Every complete message is taken as it comes; the first that is not ends this child.
        for (; next < count; ++next) {
            auto message = ReadMessage(child);
            if (!message)
                break;
            if (*message)
                results[next].image = std::move(**message);
            else
                results[next].error = ImageLoadError::NotAnImage;
        }
        // Nothing may follow the last message; a child that still writes is stopped.
        uint8_t extra = 0;
        const bool done = next == count;
        const bool unwanted = done ? child.Read(std::span<uint8_t>(&extra, 1)) : !child.AtEnd();
        ImageLoadError ended = ErrorOf(child.Finish(unwanted));
        if (ended == ImageLoadError::None && (child.ExitCode() != 0 || unwanted))
            ended = ImageLoadError::Crashed;
        if (done) {
            // A child that failed after its last message is not trusted with that one.
            if (ended != ImageLoadError::None)
                results.back() = ImageLoadResult{std::nullopt, ended};
            break;
        }
        // The file whose message did not come made the child fail; a new child goes on after it.
        results[next].error = ended == ImageLoadError::None ? ImageLoadError::BadMessage : ended;
        ++next;
    }
    return results;
}

} // namespace ardunel
