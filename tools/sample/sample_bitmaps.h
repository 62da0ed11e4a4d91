#pragma once

#include "formats/bitmaps/bitmap8.h"

#include <array>
#include <cstdint>
#include <string>

namespace ardunel {

using Rgb = std::array<uint8_t, 3>;

// What a sample texture shows; the pixels index a palette that runs from a dark to a light
// colour.
enum class TexturePattern {
    Gradient, // dark at the bottom row, light at the top
    Flecked,  // an even colour with scattered lighter and darker pixels
    Planks,   // horizontal boards with dark seams
    Slats,    // horizontal slats with gaps between them (the gaps use palette entry 0)
};

// A square 8-bit texture of 16 colours, the same every time it is made.
Bitmap8 MakeTexture(TexturePattern pattern, int size, Rgb dark, Rgb light);

// The opacity map of a Slats texture of the same size: black in the gaps, white elsewhere.
Bitmap8 MakeSlatMask(int size);

// Writes the bitmap as an 8-bit ".bmp" file; false when the file cannot be written.
bool WriteBitmapFile(const Bitmap8& bitmap, const std::string& path);

} // namespace ardunel
