#pragma once

#include "formats/bitmaps/image_decode.h"

#include <cstdint>
#include <span>

namespace ardunel {

// How a photo's pixels are stored relative to how it is meant to be seen, as cameras record it
// in a JPEG's EXIF data instead of turning the pixels: each value names what the stored image
// needs to stand upright.
enum class ExifOrientation : uint8_t {
    Upright = 1,
    MirrorHorizontally = 2,
    Turn180 = 3,
    MirrorVertically = 4,
    Transpose = 5, // mirror across the diagonal from the top left
    TurnClockwise = 6,
    Transverse = 7, // mirror across the diagonal from the top right
    TurnAnticlockwise = 8
};

// The orientation the EXIF data of a JPEG file gives, from the first EXIF segment before the
// scan; Upright when the bytes are no JPEG, carry no orientation, or their EXIF data is damaged.
ExifOrientation JpegExifOrientation(std::span<const uint8_t> file);

// The image turned upright; a turn by a quarter swaps its width and height.
RgbaImage ApplyExifOrientation(RgbaImage image, ExifOrientation orientation);

} // namespace ardunel
