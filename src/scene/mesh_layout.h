#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel {

// The records of one mesh in a geometry file: a mesh record, a geometry record in one of two
// formats, and, for a mesh with materials, a mapping record and a material record.

namespace mesh_record {
// Name id, geometry reference, mapping reference (0 without materials), four reserved words.
inline constexpr size_t kSize = 28;
} // namespace mesh_record

// Format 1: positions, triangles over them, a normal for every corner.
namespace geometry1 {
// geometry vector, counts, 8, colour words.
inline constexpr size_t kHeadSize = 40;
// Per face: three indices, the face normal, three corner normals.
inline constexpr size_t kBytesPerFace = 12 + 12 + 36;
inline constexpr uint32_t kBoxCorners = 8;
} // namespace geometry1

// Format 2: positions, corners, an index list and polygons over it.
namespace geometry2 {
// Material reference, untextured flag, colour word, geometry vector, five counts.
inline constexpr size_t kHeadSize = 44;
// Position index, normal, texture coordinate, 1, 0.
inline constexpr size_t kCornerSize = 32;
// Corner count, first index, normal, plane distance, material, flags, two reserved words.
inline constexpr size_t kPolygonSize = 40;
// The mapping record of format 2 holds only the material reference.
inline constexpr uint32_t kMappingSize = 4;
inline constexpr uint32_t kBoxCorners = 8;
} // namespace geometry2

namespace material {
// Three name ids and three words 128 per material, then five words carried through.
inline constexpr size_t kBytesPerMaterial = 24;
inline constexpr uint32_t kFiller = 128;
} // namespace material

} // namespace ardunel
