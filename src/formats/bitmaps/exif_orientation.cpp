#include "formats/bitmaps/exif_orientation.h"

#include "base/byte_cursor.h"

#include <algorithm>
#include <cstring>

namespace ardunel {

namespace {

// A JPEG marker is 0xFF and a code; all but a few are followed by a segment whose big-endian
// length counts its own two bytes.
constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kApp1 = 0xE1;
constexpr uint8_t kFirstRestart = 0xD0; // RST0..RST7, then SOI: markers without a segment
constexpr uint8_t kTemporary = 0x01;    // TEM, without a segment too
constexpr uint16_t kLengthSize = 2;

// An APP1 segment holding EXIF data starts so; TIFF data follows.
constexpr uint8_t kExifIdentifier[] = {'E', 'x', 'i', 'f', 0, 0};

// TIFF data: a byte order mark ("II" or "MM"), 42, the offset of the first directory (IFD0)
// from the start of the TIFF data. A directory is an entry count and 12-byte entries: tag, type,
// count, and a 4-byte field holding a value that fits in it.
constexpr uint16_t kTiffMagic = 42;
constexpr size_t kIfdEntrySize = 12;
constexpr uint16_t kOrientationTag = 0x0112;
constexpr uint16_t kShortType = 3;

uint16_t ReadU16(ByteCursor& cursor, bool bigEndian) {
    return bigEndian ? cursor.U16Big() : cursor.U16();
}

uint32_t ReadU32(ByteCursor& cursor, bool bigEndian) {
    return bigEndian ? cursor.U32Big() : cursor.U32();
}

bool StandsAlone(uint8_t code) {
    return code == kTemporary || (code >= kFirstRestart && code <= kStartOfImage);
}

// The code of the marker at the cursor, past the 0xFF fill bytes that may pad the space before
// it; 0, no marker's code, when the bytes there are no marker.
uint8_t NextMarker(ByteCursor& cursor) {
    if (cursor.U8() != kMarkerPrefix)
        return 0;
    uint8_t code = cursor.U8();
    while (code == kMarkerPrefix && cursor.Ok())
        code = cursor.U8();
    return cursor.Ok() ? code : 0;
}

// The rest of the orientation's entry after its tag: one SHORT, in the first two bytes of the
// value field.
ExifOrientation OrientationOfEntry(ByteCursor& entry, bool bigEndian) {
    const uint16_t type = ReadU16(entry, bigEndian);
    const uint32_t count = ReadU32(entry, bigEndian);
    const uint16_t value = ReadU16(entry, bigEndian);
    if (!entry.Ok() || type != kShortType || count != 1 || value < 1 || value > 8)
        return ExifOrientation::Upright;
    return static_cast<ExifOrientation>(value);
}

// Only IFD0 is read: the orientation of the main image is kept there.
ExifOrientation OrientationInTiff(std::span<const uint8_t> tiff) {
    ByteCursor cursor(tiff);
    const std::span<const uint8_t> mark = cursor.Take(2);
    if (!cursor.Ok() || mark[0] != mark[1] || (mark[0] != 'I' && mark[0] != 'M'))
        return ExifOrientation::Upright;
    const bool bigEndian = mark[0] == 'M';
    if (ReadU16(cursor, bigEndian) != kTiffMagic || !cursor.Seek(ReadU32(cursor, bigEndian)))
        return ExifOrientation::Upright;
    const uint16_t count = ReadU16(cursor, bigEndian);
    if (!cursor.CanRead(count, kIfdEntrySize))
        return ExifOrientation::Upright;
    for (uint16_t i = 0; i < count; ++i) {
        ByteCursor entry = cursor.Slice(kIfdEntrySize);
        if (ReadU16(entry, bigEndian) == kOrientationTag)
            return OrientationOfEntry(entry, bigEndian);
    }
    return ExifOrientation::Upright;
}

// The TIFF data of an EXIF segment, or nothing when the segment holds something else (an APP1
// segment may hold XMP too).
std::span<const uint8_t> ExifTiffData(ByteCursor segment) {
    const std::span<const uint8_t> identifier = segment.Take(sizeof kExifIdentifier);
    if (!segment.Ok() || !std::ranges::equal(identifier, kExifIdentifier))
        return {};
    return segment.Take(segment.Remaining());
}

// Where a pixel of the upright image comes from in the stored one: for the turns by a quarter
// the axes are swapped first, then either axis of the stored image may run backwards.
struct SourceAxes {
    bool transpose = false;
    bool mirrorX = false;
    bool mirrorY = false;
};

SourceAxes SourceAxesOf(ExifOrientation orientation) {
    switch (orientation) {
    case ExifOrientation::Upright:
        break;
    case ExifOrientation::MirrorHorizontally:
        return {false, true, false};
    case ExifOrientation::Turn180:
        return {false, true, true};
    case ExifOrientation::MirrorVertically:
        return {false, false, true};
    case ExifOrientation::Transpose:
        return {true, false, false};
    case ExifOrientation::TurnClockwise:
        return {true, false, true};
    case ExifOrientation::Transverse:
        return {true, true, true};
    case ExifOrientation::TurnAnticlockwise:
        return {true, true, false};
    }
    return {};
}

} // namespace

ExifOrientation JpegExifOrientation(std::span<const uint8_t> file) {
    ByteCursor cursor(file);
    if (NextMarker(cursor) != kStartOfImage)
        return ExifOrientation::Upright;
    // Each round reads at least two bytes or ends the walk, so the walk ends with the data.
    while (true) {
        const uint8_t code = NextMarker(cursor);
        if (code == 0 || code == kStartOfScan || code == kEndOfImage)
            return ExifOrientation::Upright;
        if (StandsAlone(code))
            continue;
        const uint16_t length = cursor.U16Big();
        if (!cursor.Ok() || length < kLengthSize)
            return ExifOrientation::Upright;
        ByteCursor segment = cursor.Slice(length - kLengthSize);
        if (!segment.Ok())
            return ExifOrientation::Upright;
        // The first EXIF segment is the one that counts; it is seldom anywhere but first.
        if (code == kApp1) {
            const std::span<const uint8_t> tiff = ExifTiffData(segment);
            if (!tiff.empty())
                return OrientationInTiff(tiff);
        }
    }
}

RgbaImage ApplyExifOrientation(RgbaImage image, ExifOrientation orientation) {
    const SourceAxes axes = SourceAxesOf(orientation);
    const size_t pixels = size_t(image.width) * size_t(image.height);
    if (orientation == ExifOrientation::Upright || image.width < 1 || image.height < 1 ||
        image.rgba.size() != pixels * 4)
        return image;
    RgbaImage upright;
    upright.width = axes.transpose ? image.height : image.width;
    upright.height = axes.transpose ? image.width : image.height;
    upright.rgba.resize(image.rgba.size());
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            int storedX = axes.transpose ? y : x;
            int storedY = axes.transpose ? x : y;
            if (axes.mirrorX)
                storedX = image.width - 1 - storedX;
            if (axes.mirrorY)
                storedY = image.height - 1 - storedY;
            std::memcpy(&upright.rgba[(size_t(y) * upright.width + x) * 4],
                        &image.rgba[(size_t(storedY) * image.width + storedX) * 4], 4);
        }
    }
    return upright;
}

} // namespace ardunel
