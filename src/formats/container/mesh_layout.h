#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel {

// The records of one mesh in a geometry file: a mesh record, a geometry record in one of two
// formats, and, for a mesh with materials, a mapping record and a material record. The records
// themselves are read and written in scene/mesh_records.h.

// The index of the 32-bit word at a byte offset, for records kept as words.
inline constexpr size_t WordIndex(size_t offset) {
    return offset / 4;
}

namespace mesh_record {
// Name id, geometry reference, mapping reference (0 without materials), four reserved words.
inline constexpr size_t kNameId = 0;
inline constexpr size_t kGeometryReference = 4;
inline constexpr size_t kMappingReference = 8;
inline constexpr size_t kReserved = 12;
inline constexpr size_t kSize = 28;
} // namespace mesh_record

// Format 1: positions, triangles over them, a normal for every corner.
namespace geometry1 {
// Head: geometry vector, position count, face count, corner count (three per face), box corner
// count, then the colour's three bytes a word each, last byte first.
inline constexpr size_t kVector = 0;
inline constexpr size_t kPositionCount = 12;
inline constexpr size_t kFaceCount = 16;
inline constexpr size_t kCornerCount = 20;
inline constexpr size_t kBoxCornerCount = 24;
inline constexpr size_t kColourWords = 28;
inline constexpr size_t kHeadSize = 40;
// After the head: the positions, then the faces in three arrays of their own (corner indices,
// face normals, corner normals), then the box.
inline constexpr size_t kPositionSize = 12;
inline constexpr size_t kIndexSize = 4;
inline constexpr size_t kNormalSize = 12;
inline constexpr size_t kFaceIndicesSize = 3 * kIndexSize;
inline constexpr size_t kFaceNormalSize = kNormalSize;
inline constexpr size_t kCornerNormalsSize = 3 * kNormalSize;
inline constexpr size_t kBytesPerFace = kFaceIndicesSize + kFaceNormalSize + kCornerNormalsSize;
inline constexpr uint32_t kBoxCorners = 8;
} // namespace geometry1

// Format 2: positions, corners, an index list and polygons over it.
namespace geometry2 {
// Head: material reference, untextured flag, colour word, geometry vector, then the counts of
// positions, corners, indices, box corners and polygons.
inline constexpr size_t kMaterialReference = 0;
inline constexpr size_t kUntexturedFlag = 4;
inline constexpr size_t kColourWord = 8;
inline constexpr size_t kVector = 12;
inline constexpr size_t kPositionCount = 24;
inline constexpr size_t kCornerCount = 28;
inline constexpr size_t kIndexCount = 32;
inline constexpr size_t kBoxCornerCount = 36;
inline constexpr size_t kPolygonCount = 40;
inline constexpr size_t kHeadSize = 44;
// After the head: positions, corners, the index list, polygons, then the box.
inline constexpr size_t kPositionSize = 12;
inline constexpr size_t kIndexSize = 4;

// Corner: position index, normal, texture coordinate, a word written as 1, one written as 0.
inline constexpr size_t kCornerPosition = 0;
inline constexpr size_t kCornerNormal = 4;
inline constexpr size_t kCornerUv = 16;
inline constexpr size_t kCornerReserved24 = 24;
inline constexpr size_t kCornerReserved28 = 28;
inline constexpr size_t kCornerSize = 32;

// Polygon: corner count, first index in the index list, normal, plane distance, material,
// flags, two reserved words.
inline constexpr size_t kPolygonCornerCount = 0;
inline constexpr size_t kPolygonFirstIndex = 4;
inline constexpr size_t kPolygonNormal = 8;
inline constexpr size_t kPolygonDistance = 20;
inline constexpr size_t kPolygonMaterial = 24;
inline constexpr size_t kPolygonFlags = 28;
inline constexpr size_t kPolygonReserved32 = 32;
inline constexpr size_t kPolygonReserved36 = 36;
inline constexpr size_t kPolygonSize = 40;

inline constexpr uint32_t kBoxCorners = 8;
} // namespace geometry2

// The mapping record: a material reference first in both formats. Format 2 holds nothing
// else; format 1 goes on with counts of texture coordinates and faces, the coordinates, three
// coordinate indices per face and a material per face.
namespace mapping_record {
inline constexpr size_t kMaterialReference = 0;
inline constexpr size_t kUvCount = 4;
inline constexpr size_t kFaceCount = 8;
inline constexpr size_t kHeadSize = 12;
inline constexpr size_t kUvSize = 8;
inline constexpr size_t kUvIndexSize = 4;
inline constexpr size_t kFaceUvIndicesSize = 3 * kUvIndexSize;
inline constexpr size_t kFaceMaterialSize = 4;
inline constexpr size_t kBytesPerFace = kFaceUvIndicesSize + kFaceMaterialSize;
// A mapping record of this size belongs to format 2.
inline constexpr uint32_t kFormat2Size = 4;
} // namespace mapping_record

// The material record: a count, then one column of name ids for each of the three names (every
// material's texture, then every opacity map, then every bump map), three words 128 per
// material, and five words carried through.
namespace material {
inline constexpr size_t kTextureColumn = 0;
inline constexpr size_t kOpacityColumn = 1;
inline constexpr size_t kBumpmapColumn = 2;
inline constexpr size_t kNameColumns = 3;
inline constexpr size_t kFillerWords = 3;
inline constexpr size_t kBytesPerMaterial = (kNameColumns + kFillerWords) * 4;
inline constexpr uint32_t kFiller = 128;
inline constexpr size_t kTailWords = 5;
} // namespace material

} // namespace ardunel
