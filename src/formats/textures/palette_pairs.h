#pragma once

#include "formats/textures/pid_layout.h"

#include <array>
#include <cstdint>

namespace ardunel {

// A palette's tag (12 bits, carried in the mipInfo of smaller mip levels) and key (below 2^26,
// stored in the palette record). Palette j of a directory gets pair j mod 98.
struct PalettePair {
    uint32_t tag;
    uint32_t key;
};

extern const std::array<PalettePair, pid::kPalettePairCount> kPalettePairs;

} // namespace ardunel
