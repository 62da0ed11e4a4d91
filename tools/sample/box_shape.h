#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace ardunel {

// A box centred on the origin, as every sample file writes its shapes: each side has its own
// four corners so that its texture covers it whole, and two triangles wound outwards.
struct BoxCorner {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<float, 3> normal{};
};

struct BoxShape {
    std::vector<BoxCorner> corners;                 // 24: four per side
    std::vector<std::array<uint16_t, 3>> triangles; // 12: two per side, indices into corners
};

// A box of the given full width, depth and height (x, y, z).
BoxShape MakeBox(float width, float depth, float height);

// The same box with its eight corners shared by the sides: half the size in a geometry file,
// for shapes whose texture need not fit each side.
BoxShape MakeBlock(float width, float depth, float height);

// A flat rectangle in the x-y plane facing up (+z): four corners, two triangles.
BoxShape MakeQuad(float width, float depth);

} // namespace ardunel
