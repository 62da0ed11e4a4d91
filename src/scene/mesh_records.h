/*
 * Converts the fixed-size parts of a mesh between little-endian bytes and plain structs, with a
 * reading and a writing function for each kind. Heads are read through a ByteCursor; corners,
 * polygons and material name ids are loaded from a raw pointer. Apart from the name ids, which go
 * out as plain words, records are written through RecordOut. The readers pass on counts,
 * references and flags as stored, so the caller must check them, and the cursor's state after a
 * head, before relying on them.
 */
#pragma once

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "base/little_endian.h"
#include "scene/mesh_layout.h"
#include "scene/scene.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace ardunel {

// The fixed-size records of a mesh, each read and written side by side at the offsets of
// scene/mesh_layout.h, so that reader and writer cannot drift apart. Heads are read through a
// cursor at the record's start, which stays there; the records of the bulk arrays are loaded
// from spans the caller has checked, where a cursor call per number would cost too much.

// A record appended as zeros, its fields then stored at their offsets.
class RecordOut {
public:
    // The initialiser takes the size before the body appends, so start_ is the record's first
    // byte. With 100 bytes already written and a size of 12, start_ is 100 and the record fills
    // bytes 100 to 111. Bytes that no later call stores stay zero.
    RecordOut(ByteWriter& out, size_t size) : out_(out), start_(out.Size()) { out.Zeros(size); }

    // The offset counts from the record's start, not the writer's, and offset + 4 must not exceed
    // the size given to the constructor.
    void U32(size_t offset, uint32_t value) { out_.Patch32(start_ + offset, value); }
    // The cast keeps the exact bit pattern, so negative zero and NaN payloads are written
    // unchanged.
    void F32(size_t offset, float value) { U32(offset, std::bit_cast<uint32_t>(value)); }
    // Three values at offset 8 go to offsets 8, 12 and 16.
    template <size_t N> void Floats(size_t offset, const std::array<float, N>& values) {
        for (size_t i = 0; i < N; ++i)
            F32(offset + i * 4, values[i]);
    }

private:
    // Held by reference, so the writer must outlive the record.
    ByteWriter& out_;
    // An index and not a pointer, so it still holds when the writer's buffer grows.
    size_t start_;
};

// Does no bounds check: N * 4 bytes must be readable from `bytes`.
template <size_t N> std::array<float, N> LoadFloats(const uint8_t* bytes) {
    // Left uninitialised because the loop fills every element.
    std::array<float, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = LoadF32(bytes + i * 4);
    return values;
}

// The cursor's counterpart of LoadFloats, with `offset` counted from the record's start.
template <size_t N> std::array<float, N> ReadFloatsAt(ByteCursor& record, size_t offset) {
    std::array<float, N> values;
    for (size_t i = 0; i < N; ++i)
        values[i] = record.F32At(offset + i * 4);
    return values;
}

// The references are kept as raw numbers; resolving them is left to the caller.
struct MeshRecord {
    uint32_t nameId = 0;
    uint32_t geometryReference = 0;
    uint32_t mappingReference = 0;

    bool operator==(const MeshRecord&) const = default;
};

// The reserved words are neither read nor needed: a record that ends after the mapping
// reference is whole enough.
inline MeshRecord ReadMeshRecord(ByteCursor& record) {
    using namespace mesh_record;
    // Designated initialisers must follow the order of declaration, so a field moved in the struct
    // has to move here as well. The same holds for the other readers below.
    return {.nameId = record.U32At(kNameId),
            .geometryReference = record.U32At(kGeometryReference),
            .mappingReference = record.U32At(kMappingReference)};
}

inline void WriteMeshRecord(ByteWriter& out, const MeshRecord& fields) {
    using namespace mesh_record;
    // Takes the full kSize even for a record that was read from a shorter one; words without a
    // field in MeshRecord come out as zero.
    RecordOut record(out, kSize);
    record.U32(kNameId, fields.nameId);
    record.U32(kGeometryReference, fields.geometryReference);
    record.U32(kMappingReference, fields.mappingReference);
}

// The colour stays in its three raw words, so bits above the low byte survive reading and writing
// again. Geometry1Colour and Geometry1ColourWords convert it.
struct Geometry1Head {
    Vector3 vector{};
    uint32_t positionCount = 0;
    uint32_t faceCount = 0;
    uint32_t cornerCount = 0;
    uint32_t boxCornerCount = 0;
    std::array<uint32_t, 3> colourWords{};

    bool operator==(const Geometry1Head&) const = default;
};

inline Geometry1Head ReadGeometry1Head(ByteCursor& record) {
    using namespace geometry1;
    // The three colour words lie 4 bytes apart, the same spacing the loop in WriteGeometry1Head
    // uses; change both together.
    return {.vector = ReadFloatsAt<3>(record, kVector),
            .positionCount = record.U32At(kPositionCount),
            .faceCount = record.U32At(kFaceCount),
            .cornerCount = record.U32At(kCornerCount),
            .boxCornerCount = record.U32At(kBoxCornerCount),
            .colourWords = {record.U32At(kColourWords), record.U32At(kColourWords + 4),
                            record.U32At(kColourWords + 8)}};
}

inline void WriteGeometry1Head(ByteWriter& out, const Geometry1Head& fields) {
    using namespace geometry1;
    // Covers the head alone; whatever follows it is appended by the caller afterwards.
    RecordOut record(out, kHeadSize);
    record.Floats(kVector, fields.vector);
    record.U32(kPositionCount, fields.positionCount);
    record.U32(kFaceCount, fields.faceCount);
    record.U32(kCornerCount, fields.cornerCount);
    record.U32(kBoxCornerCount, fields.boxCornerCount);
    for (size_t i = 0; i < 3; ++i)
        record.U32(kColourWords + i * 4, fields.colourWords[i]);
}

// Format 1 holds the colour's bytes a word each, last byte first; only the low byte counts.
inline std::array<uint32_t, 3> Geometry1ColourWords(const std::array<uint8_t, 3>& colour) {
    // The colour {10, 20, 30} becomes the words {30, 20, 10}.
    return {colour[2], colour[1], colour[0]};
}
// Undoes Geometry1ColourWords. The casts drop the upper 24 bits, so the words {0x11E, 20, 10} also
// give {10, 20, 30}, and converting back would not restore the 0x11E.
inline std::array<uint8_t, 3> Geometry1Colour(const std::array<uint32_t, 3>& words) {
    return {static_cast<uint8_t>(words[2]), static_cast<uint8_t>(words[1]),
            static_cast<uint8_t>(words[0])};
}

// The flag and the colour are kept as whole words, so a flag other than 0 or 1 and the colour
// word's top byte survive a round trip.
struct Geometry2Head {
    uint32_t materialReference = 0;
    uint32_t untextured = 0;
    uint32_t colourWord = 0;
    Vector3 vector{};
    uint32_t positionCount = 0;
    uint32_t cornerCount = 0;
    uint32_t indexCount = 0;
    uint32_t boxCornerCount = 0;
    uint32_t polygonCount = 0;

    bool operator==(const Geometry2Head&) const = default;
};

inline Geometry2Head ReadGeometry2Head(ByteCursor& record) {
    using namespace geometry2;
    return {.materialReference = record.U32At(kMaterialReference),
            .untextured = record.U32At(kUntexturedFlag),
            .colourWord = record.U32At(kColourWord),
            .vector = ReadFloatsAt<3>(record, kVector),
            .positionCount = record.U32At(kPositionCount),
            .cornerCount = record.U32At(kCornerCount),
            .indexCount = record.U32At(kIndexCount),
            .boxCornerCount = record.U32At(kBoxCornerCount),
            .polygonCount = record.U32At(kPolygonCount)};
}

inline void WriteGeometry2Head(ByteWriter& out, const Geometry2Head& fields) {
    using namespace geometry2;
    // Each field has its own offset, so the order of the calls below does not matter, but a field
    // left out would be written as zero.
    RecordOut record(out, kHeadSize);
    record.U32(kMaterialReference, fields.materialReference);
    record.U32(kUntexturedFlag, fields.untextured);
    record.U32(kColourWord, fields.colourWord);
    record.Floats(kVector, fields.vector);
    record.U32(kPositionCount, fields.positionCount);
    record.U32(kCornerCount, fields.cornerCount);
    record.U32(kIndexCount, fields.indexCount);
    record.U32(kBoxCornerCount, fields.boxCornerCount);
    record.U32(kPolygonCount, fields.polygonCount);
}

// Format 2 packs the colour into one word, the first byte in bits 16 to 23.
inline uint32_t Geometry2ColourWord(const std::array<uint8_t, 3>& colour) {
    // The colour {1, 2, 3} becomes 0x010203; bits 24 to 31 are zero.
    return uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
}
// The top byte is ignored: 0xFF010203 gives {1, 2, 3}, the same as 0x00010203.
inline std::array<uint8_t, 3> Geometry2Colour(uint32_t word) {
    return {static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 8),
            static_cast<uint8_t>(word)};
}

// Unlike the reserved words of a mesh record, the two here are loaded and written back, so a
// corner keeps them.
struct Geometry2Corner {
    uint32_t position = 0;
    Vector3 normal{};
    Vector2 uv{};
    // Starts at 1, so a corner built in memory is written with 1 here unless the caller sets it; a
    // loaded corner keeps its stored word.
    uint32_t reserved24 = 1;
    uint32_t reserved28 = 0;

    bool operator==(const Geometry2Corner&) const = default;
};

// The pointer must be at the start of a corner with all its fields readable; in a packed array
// corner i starts at i * kCornerSize.
inline Geometry2Corner LoadGeometry2Corner(const uint8_t* bytes) {
    using namespace geometry2;
    return {.position = LoadU32(bytes + kCornerPosition),
            .normal = LoadFloats<3>(bytes + kCornerNormal),
            .uv = LoadFloats<2>(bytes + kCornerUv),
            .reserved24 = LoadU32(bytes + kCornerReserved24),
            .reserved28 = LoadU32(bytes + kCornerReserved28)};
}

inline void WriteGeometry2Corner(ByteWriter& out, const Geometry2Corner& fields) {
    using namespace geometry2;
    // Each call appends exactly kCornerSize bytes, so repeated calls build a packed array.
    RecordOut record(out, kCornerSize);
    record.U32(kCornerPosition, fields.position);
    record.Floats(kCornerNormal, fields.normal);
    record.Floats(kCornerUv, fields.uv);
    record.U32(kCornerReserved24, fields.reserved24);
    record.U32(kCornerReserved28, fields.reserved28);
}

// The reserved words are carried through here too. Nothing ties cornerCount and firstIndex to the
// counts in Geometry2Head, so test them before using them as a range.
struct Geometry2Polygon {
    uint32_t cornerCount = 0;
    uint32_t firstIndex = 0;
    Vector3 normal{};
    float distance = 0;
    uint32_t material = 0;
    uint32_t flags = 0;
    uint32_t reserved32 = 0;
    uint32_t reserved36 = 0;

    bool operator==(const Geometry2Polygon&) const = default;
};

// Has the same precondition as LoadGeometry2Corner, with kPolygonSize as the step between records.
inline Geometry2Polygon LoadGeometry2Polygon(const uint8_t* bytes) {
    using namespace geometry2;
    return {.cornerCount = LoadU32(bytes + kPolygonCornerCount),
            .firstIndex = LoadU32(bytes + kPolygonFirstIndex),
            .normal = LoadFloats<3>(bytes + kPolygonNormal),
            .distance = LoadF32(bytes + kPolygonDistance),
            .material = LoadU32(bytes + kPolygonMaterial),
            .flags = LoadU32(bytes + kPolygonFlags),
            .reserved32 = LoadU32(bytes + kPolygonReserved32),
            .reserved36 = LoadU32(bytes + kPolygonReserved36)};
}

inline void WriteGeometry2Polygon(ByteWriter& out, const Geometry2Polygon& fields) {
    using namespace geometry2;
    RecordOut record(out, kPolygonSize);
    record.U32(kPolygonCornerCount, fields.cornerCount);
    record.U32(kPolygonFirstIndex, fields.firstIndex);
    record.Floats(kPolygonNormal, fields.normal);
    record.F32(kPolygonDistance, fields.distance);
    record.U32(kPolygonMaterial, fields.material);
    record.U32(kPolygonFlags, fields.flags);
    record.U32(kPolygonReserved32, fields.reserved32);
    record.U32(kPolygonReserved36, fields.reserved36);
}

// The head of a format 1 mapping record.
struct MappingHead {
    // Stored as a raw reference, not resolved here.
    uint32_t materialReference = 0;
    uint32_t uvCount = 0;
    uint32_t faceCount = 0;

    bool operator==(const MappingHead&) const = default;
};

// The two counts are unchecked input; compare them with the bytes available before sizing anything
// by them.
inline MappingHead ReadMappingHead(ByteCursor& record) {
    using namespace mapping_record;
    return {.materialReference = record.U32At(kMaterialReference),
            .uvCount = record.U32At(kUvCount),
            .faceCount = record.U32At(kFaceCount)};
}

inline void WriteMappingHead(ByteWriter& out, const MappingHead& fields) {
    using namespace mapping_record;
    RecordOut record(out, kHeadSize);
    record.U32(kMaterialReference, fields.materialReference);
    record.U32(kUvCount, fields.uvCount);
    record.U32(kFaceCount, fields.faceCount);
}

// A material's three name ids, by column: material::kTextureColumn and the others.
using MaterialNameIds = std::array<uint32_t, material::kNameColumns>;

// The name ids of material `index` of `count`, from the record's columns of ids.
inline MaterialNameIds LoadMaterialNameIds(const uint8_t* columns, size_t count, size_t index) {
    // `index` must be below `count`, and `columns` must hold kNameColumns * count words. The ids
    // of one material lie `count` words apart: with 5 materials, index 2 takes words 2, 7 and 12,
    // at bytes 8, 28 and 48.
    MaterialNameIds ids;
    for (size_t column = 0; column < material::kNameColumns; ++column)
        ids[column] = LoadU32(columns + (column * count + index) * 4);
    return ids;
}

// Writes the layout LoadMaterialNameIds reads. The number of materials is not written, so it must
// be stored elsewhere; an empty span writes nothing.
inline void WriteMaterialNameIds(ByteWriter& out, std::span<const MaterialNameIds> materials) {
    // Columns must be the outer loop: materials a and b are stored as a0 b0 a1 b1 a2 b2.
    for (size_t column = 0; column < material::kNameColumns; ++column) {
        for (const MaterialNameIds& ids : materials)
            out.U32(ids[column]);
    }
}

} // namespace ardunel
