/*
 * Pairs a plain struct for each fixed-size record with a RecordFormat that ties its members to
 * byte offsets, so that reading and writing share one layout. The reader obtains structs through
 * TakeRecord, PeekRecord or LoadRecord, and the writer hands filled ones to WriteRecord. Small
 * helpers convert colours and material name ids between their order in the file and in memory.
 * They come in pairs that undo each other, so a change to one side needs the same change to the
 * other.
 */
#pragma once

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "base/little_endian.h"
#include "base/record_fields.h"
#include "formats/container/mesh_layout.h"
#include "model/scene.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <tuple>

namespace ardunel {

// The fixed-size records of a mesh, each described once at the offsets of scene/mesh_layout.h
// and read and written through that description (base/record_fields.h). Heads are read through
// a cursor; the records of the bulk arrays are loaded from spans the caller has checked, where a
// cursor call per number would cost too much.

template <size_t N> std::array<float, N> LoadFloats(const uint8_t* bytes) {
    // Reads N * 4 bytes without a check: for N = 3, the floats at bytes 0, 4 and 8.
    std::array<float, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = LoadF32(bytes + i * 4);
    return values;
}

// Read with PeekRecord: the reserved words are neither read nor needed, so a record that ends
// after the mapping reference is whole enough.
struct MeshRecord {
    uint32_t nameId = 0;
    // Directory reference of the geometry section; the writer uses the section right after the
    // mesh record.
    uint32_t geometryReference = 0;
    // 0 when the mesh has no mapping record, which is how the writer marks a mesh without
    // materials.
    uint32_t mappingReference = 0;

    bool operator==(const MeshRecord&) const = default;
};

template <> struct RecordFormat<MeshRecord> {
    static constexpr size_t kSize = mesh_record::kSize;
    // Zeros covers everything from the reserved offset to the end of the record. Its length is
    // derived from kSize, so it follows a change of either constant.
    static constexpr auto kParts =
        std::tuple{Field{mesh_record::kNameId, &MeshRecord::nameId},
                   Field{mesh_record::kGeometryReference, &MeshRecord::geometryReference},
                   Field{mesh_record::kMappingReference, &MeshRecord::mappingReference},
                   Zeros{mesh_record::kReserved, kSize - mesh_record::kReserved}};
};

struct Geometry1Head {
    Vector3 vector{};
    uint32_t positionCount = 0;
    uint32_t faceCount = 0;
    // The reader sizes its arrays from positionCount and faceCount and does not use this count or
    // the next. The writer sets them to three per face and to geometry1::kBoxCorners.
    uint32_t cornerCount = 0;
    uint32_t boxCornerCount = 0;
    std::array<uint32_t, 3> colourWords{};

    bool operator==(const Geometry1Head&) const = default;
};

template <> struct RecordFormat<Geometry1Head> {
    static constexpr size_t kSize = geometry1::kHeadSize;
    // A member added to the struct needs a Field here too, since this list is what gives a member
    // its place in the record.
    static constexpr auto kParts =
        std::tuple{Field{geometry1::kVector, &Geometry1Head::vector},
                   Field{geometry1::kPositionCount, &Geometry1Head::positionCount},
                   Field{geometry1::kFaceCount, &Geometry1Head::faceCount},
                   Field{geometry1::kCornerCount, &Geometry1Head::cornerCount},
                   Field{geometry1::kBoxCornerCount, &Geometry1Head::boxCornerCount},
                   Field{geometry1::kColourWords, &Geometry1Head::colourWords}};
};

// Format 1 holds the colour's bytes a word each, last byte first; only the low byte counts.
inline std::array<uint32_t, 3> Geometry1ColourWords(const std::array<uint8_t, 3>& colour) {
    // The colour {10, 20, 30} becomes the words 30, 20, 10.
    return {colour[2], colour[1], colour[0]};
}
inline std::array<uint8_t, 3> Geometry1Colour(const std::array<uint32_t, 3>& words) {
    // Reverses the order again and drops the upper 24 bits of each word, so 0x1FF gives 255.
    return {static_cast<uint8_t>(words[2]), static_cast<uint8_t>(words[1]),
            static_cast<uint8_t>(words[0])};
}

struct Geometry2Head {
    // Written as 0 for an untextured mesh. The reader does not use it and finds the materials
    // through the mapping record.
    uint32_t materialReference = 0;
    // Written as 1 or 0. The reader looks at this word only when a mesh has no mapping record, to
    // tell the two geometry formats apart.
    uint32_t untextured = 0;
    uint32_t colourWord = 0;
    Vector3 vector{};
    uint32_t positionCount = 0;
    uint32_t cornerCount = 0;
    uint32_t indexCount = 0;
    // Stands between the index and polygon counts although the box corners come after the
    // polygons. The reader leaves both the count and the box unused.
    uint32_t boxCornerCount = 0;
    uint32_t polygonCount = 0;

    bool operator==(const Geometry2Head&) const = default;
};

template <> struct RecordFormat<Geometry2Head> {
    static constexpr size_t kSize = geometry2::kHeadSize;
    static constexpr auto kParts =
        std::tuple{Field{geometry2::kMaterialReference, &Geometry2Head::materialReference},
                   Field{geometry2::kUntexturedFlag, &Geometry2Head::untextured},
                   Field{geometry2::kColourWord, &Geometry2Head::colourWord},
                   Field{geometry2::kVector, &Geometry2Head::vector},
                   Field{geometry2::kPositionCount, &Geometry2Head::positionCount},
                   Field{geometry2::kCornerCount, &Geometry2Head::cornerCount},
                   Field{geometry2::kIndexCount, &Geometry2Head::indexCount},
                   Field{geometry2::kBoxCornerCount, &Geometry2Head::boxCornerCount},
                   Field{geometry2::kPolygonCount, &Geometry2Head::polygonCount}};
};

// Format 2 packs the colour into one word, the first byte in bits 16 to 23.
inline uint32_t Geometry2ColourWord(const std::array<uint8_t, 3>& colour) {
    // Each byte is shifted into a place of its own and the top byte stays 0: {0x12, 0x34, 0x56}
    // gives 0x123456.
    return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}
inline std::array<uint8_t, 3> Geometry2Colour(uint32_t word) {
    // The casts keep the low eight bits after each shift, so 0x123456 gives 0x12, 0x34, 0x56 and
    // whatever stands in bits 24 to 31 is ignored.
    return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word)};
}

struct Geometry2Corner {
    // Index into the position list, not a byte offset. Several corners may name the same position
    // with different normals or texture coordinates.
    uint32_t position = 0;
    Vector3 normal{};
    Vector2 uv{};
    // The writer does not set the two reserved members, so these defaults, 1 and 0, are the values
    // it passes on.
    uint32_t reserved24 = 1;
    uint32_t reserved28 = 0;

    bool operator==(const Geometry2Corner&) const = default;
};

template <> struct RecordFormat<Geometry2Corner> {
    static constexpr size_t kSize = geometry2::kCornerSize;
    static constexpr auto kParts =
        std::tuple{Field{geometry2::kCornerPosition, &Geometry2Corner::position},
                   Field{geometry2::kCornerNormal, &Geometry2Corner::normal},
                   Field{geometry2::kCornerUv, &Geometry2Corner::uv},
                   Field{geometry2::kCornerReserved24, &Geometry2Corner::reserved24},
                   Field{geometry2::kCornerReserved28, &Geometry2Corner::reserved28}};
};

// One flat polygon as a run in the corner index list: firstIndex 6 and cornerCount 4 mean the
// entries 6 to 9. Material and flags belong to the whole polygon, and the reader copies them to
// each of its triangles.
struct Geometry2Polygon {
    uint32_t cornerCount = 0;
    uint32_t firstIndex = 0;
    Vector3 normal{};
    // The negated dot product of the normal and a point of the plane, as PlaneOf computes it. The
    // reader uses neither this nor the normal.
    float distance = 0;
    uint32_t material = 0;
    uint32_t flags = 0;
    uint32_t reserved32 = 0;
    uint32_t reserved36 = 0;

    bool operator==(const Geometry2Polygon&) const = default;
};

template <> struct RecordFormat<Geometry2Polygon> {
    static constexpr size_t kSize = geometry2::kPolygonSize;
    static constexpr auto kParts =
        std::tuple{Field{geometry2::kPolygonCornerCount, &Geometry2Polygon::cornerCount},
                   Field{geometry2::kPolygonFirstIndex, &Geometry2Polygon::firstIndex},
                   Field{geometry2::kPolygonNormal, &Geometry2Polygon::normal},
                   Field{geometry2::kPolygonDistance, &Geometry2Polygon::distance},
                   Field{geometry2::kPolygonMaterial, &Geometry2Polygon::material},
                   Field{geometry2::kPolygonFlags, &Geometry2Polygon::flags},
                   Field{geometry2::kPolygonReserved32, &Geometry2Polygon::reserved32},
                   Field{geometry2::kPolygonReserved36, &Geometry2Polygon::reserved36}};
};

// The head of a format 1 mapping record.
struct MappingHead {
    // The same word makes up the whole of a format 2 mapping record. Code that must serve both
    // formats therefore reads it by offset instead of taking this head.
    uint32_t materialReference = 0;
    // The number of coordinate pairs, independent of the number of vertices, since faces pick
    // their coordinates by index.
    uint32_t uvCount = 0;
    uint32_t faceCount = 0;

    bool operator==(const MappingHead&) const = default;
};

template <> struct RecordFormat<MappingHead> {
    static constexpr size_t kSize = mapping_record::kHeadSize;
    static constexpr auto kParts =
        std::tuple{Field{mapping_record::kMaterialReference, &MappingHead::materialReference},
                   Field{mapping_record::kUvCount, &MappingHead::uvCount},
                   Field{mapping_record::kFaceCount, &MappingHead::faceCount}};
};

// A material's three name ids, by column: material::kTextureColumn and the others.
using MaterialNameIds = std::array<uint32_t, material::kNameColumns>;

// The name ids of material `index` of `count`, from the record's columns of ids.
inline MaterialNameIds LoadMaterialNameIds(const uint8_t* columns, size_t count, size_t index) {
    MaterialNameIds ids;
    // Each column holds `count` ids in a row. With 4 materials, column 1 of material 2 is word 1 *
    // 4 + 2 = 6, at byte 24. Nothing is checked here, so the caller must have all the columns in
    // hand and an index below count.
    for (size_t column = 0; column < material::kNameColumns; ++column)
        ids[column] = LoadU32(columns + (column * count + index) * 4);
    return ids;
}

// The inverse of LoadMaterialNameIds. The column loop has to be the outer one: for two materials
// it writes column 0 of both, then column 1 of both, and so on.
inline void WriteMaterialNameIds(ByteWriter& out, std::span<const MaterialNameIds> materials) {
    for (size_t column = 0; column < material::kNameColumns; ++column) {
        for (const MaterialNameIds& ids : materials)
            out.U32(ids[column]);
    }
}

} // namespace ardunel
