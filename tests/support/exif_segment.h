#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace ardunel::test {

// An EXIF segment holding an orientation, as a camera puts it into a JPEG file: built field by
// field, so that a test can damage one field at a time. Header-only, so that the seed writer of
// the image fuzz target (tools/write_fuzz_seeds.cpp) shares it.
struct ExifFields {
    bool bigEndian = false; // "MM" TIFF data rather than "II"
    uint16_t magic = 42;
    uint32_t ifdOffset = 8; // IFD0 right after the TIFF header
    uint16_t entryCount = 2;
    uint16_t orientationType = 3; // SHORT
    uint32_t orientationCount = 1;
    uint16_t orientation = 1;
};

// The APP1 segment: marker, big-endian length, "Exif\0\0", then the TIFF data, whose IFD0 holds a
// camera make and the orientation, in the order of their tags.
inline std::vector<uint8_t> ExifSegment(const ExifFields& fields) {
    std::vector<uint8_t> tiff;
    auto put = [&](uint32_t value, int width) {
        for (int i = 0; i < width; ++i) {
            const int byte = fields.bigEndian ? width - 1 - i : i;
            tiff.push_back(static_cast<uint8_t>(value >> (8 * byte)));
        }
    };
    const uint8_t order = fields.bigEndian ? 'M' : 'I';
    tiff.insert(tiff.end(), {order, order});
    put(fields.magic, 2);
    put(fields.ifdOffset, 4);
    put(fields.entryCount, 2);
    put(0x010F, 2); // Make: ASCII, 4 characters, held in the value field
    put(2, 2);
    put(4, 4);
    tiff.insert(tiff.end(), {'C', 'a', 'm', 0});
    put(0x0112, 2); // Orientation
    put(fields.orientationType, 2);
    put(fields.orientationCount, 4);
    put(fields.orientation, 2);
    put(0, 2);
    put(0, 4); // no IFD1

    const size_t length = 2 + 6 + tiff.size();
    std::vector<uint8_t> segment = {0xFF,
                                    0xE1,
                                    static_cast<uint8_t>(length >> 8),
                                    static_cast<uint8_t>(length),
                                    'E',
                                    'x',
                                    'i',
                                    'f',
                                    0,
                                    0};
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    return segment;
}

// Where a segment goes in a JPEG file that stb_image_write wrote: after the start of image and
// the JFIF segment, as cameras that write both place it.
inline size_t AfterJfifSegment(std::span<const uint8_t> jpeg) {
    return 4 + (size_t{jpeg[4]} << 8 | jpeg[5]);
}

inline std::vector<uint8_t> WithSegment(std::vector<uint8_t> jpeg,
                                        std::span<const uint8_t> segment) {
    const auto at = jpeg.begin() + static_cast<std::ptrdiff_t>(AfterJfifSegment(jpeg));
    jpeg.insert(at, segment.begin(), segment.end());
    return jpeg;
}

} // namespace ardunel::test
