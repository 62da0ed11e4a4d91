/*
 * Makes boxes and a flat rectangle, centred on the origin, as lists of corners and triangles that
 * index them. MakeBox and MakeQuad build on AddSide, which appends four corners with a common
 * normal and two triangles; MakeBlock instead lays out eight shared corners and joins them through
 * a table. In both ways the triangles run counter-clockwise seen from outside.
 */
#include "sample/box_shape.h"

#include <cmath>

namespace ardunel {

namespace {

// Adds one side: `centre` its middle, `u` and `v` half its edges, so that u x v points out.
void AddSide(BoxShape& shape, std::array<float, 3> centre, std::array<float, 3> u,
             std::array<float, 3> v) {
    // The cross product of the half edges gives the outward direction. Neither edge may be zero,
    // because the vector is divided by its length below.
    std::array<float, 3> normal = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                                   u[0] * v[1] - u[1] * v[0]};
    const float length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    for (float& n : normal)
        n /= length;
    // Taken before the corners are added, so the triangles refer to this side's own four. Indices
    // are 16 bits wide.
    auto first = static_cast<uint16_t>(shape.corners.size());
    const std::array<std::array<float, 2>, 4> signs = {{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const auto& [su, sv] : signs) {
        BoxCorner corner;
        for (int axis = 0; axis < 3; ++axis)
            corner.position[axis] = centre[axis] + su * u[axis] + sv * v[axis];
        // Maps the signs -1 and 1 to the texture coordinates 0 and 1.
        corner.uv = {(su + 1) / 2, (sv + 1) / 2};
        corner.normal = normal;
        shape.corners.push_back(corner);
    }
    shape.triangles.push_back(
        {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2)});
    shape.triangles.push_back(
        {first, static_cast<uint16_t>(first + 2), static_cast<uint16_t>(first + 3)});
}

} // namespace

BoxShape MakeBox(float width, float depth, float height) {
    const float x = width / 2, y = depth / 2, z = height / 2;
    BoxShape shape;
    // Swapping `u` and `v` turns a side over: x then y points to +z for the top, y then x to -z
    // for the bottom. The top must stay first, as the sample level's hut picks its roof by
    // triangle number.
    AddSide(shape, {0, 0, z}, {x, 0, 0}, {0, y, 0});  // top
    AddSide(shape, {0, 0, -z}, {0, y, 0}, {x, 0, 0}); // bottom
    AddSide(shape, {x, 0, 0}, {0, y, 0}, {0, 0, z});  // +x
    AddSide(shape, {-x, 0, 0}, {0, 0, z}, {0, y, 0}); // -x
    AddSide(shape, {0, y, 0}, {0, 0, z}, {x, 0, 0});  // +y
    AddSide(shape, {0, -y, 0}, {x, 0, 0}, {0, 0, z}); // -y
    return shape;
}

BoxShape MakeBlock(float width, float depth, float height) {
    // Corner i lies on the positive side of x when bit 0 is set, of y with bit 1, of z with bit 2.
    constexpr uint16_t kSides[6][4] = {{4, 5, 7, 6}, {0, 2, 3, 1}, {1, 3, 7, 5},
                                       {0, 4, 6, 2}, {2, 6, 7, 3}, {0, 1, 5, 4}};
    const float half[3] = {width / 2, depth / 2, height / 2};
    BoxShape shape;
    // For example, corner 5 has bits 0 and 2 set, so it lies at +x, -y, +z.
    for (int i = 0; i < 8; ++i) {
        BoxCorner corner;
        for (int axis = 0; axis < 3; ++axis) {
            float sign = (i >> axis & 1) != 0 ? 1.0f : -1.0f;
            corner.position[axis] = sign * half[axis];
            // A shared corner has no single side to face, so its normal points along the diagonal;
            // dividing by the root of 3 makes its length 1.
            corner.normal[axis] = sign / std::sqrt(3.0f);
        }
        // `u` follows x and `v` follows z, so only the two y sides show the texture in full; on
        // the others one coordinate is constant.
        corner.uv = {(i & 1) != 0 ? 1.0f : 0.0f, (i & 4) != 0 ? 1.0f : 0.0f};
        shape.corners.push_back(corner);
    }
    for (const auto& side : kSides) {
        // Both triangles start at the side's first corner and split it along the same diagonal,
        // which keeps the winding of the table's row.
        shape.triangles.push_back({side[0], side[1], side[2]});
        shape.triangles.push_back({side[0], side[2], side[3]});
    }
    return shape;
}

BoxShape MakeQuad(float width, float depth) {
    BoxShape shape;
    AddSide(shape, {0, 0, 0}, {width / 2, 0, 0}, {0, depth / 2, 0});
    return shape;
}

} // namespace ardunel
