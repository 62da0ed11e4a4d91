#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel {

// The container shared by geometry (GRF) and scene (SCN) files: a 48-byte header, a directory
// of 32-byte entries, the sections back to back, and a table of names at the end that the
// sections refer to by id. All numbers are little-endian.
namespace container {

inline constexpr uint32_t kMagic = 0x0ACEBABE;
inline constexpr size_t kHeaderSize = 48;
inline constexpr size_t kEntrySize = 32;

// Header fields, as byte offsets; the words not named here are 0.
inline constexpr size_t kHeaderMagic = 0;
inline constexpr size_t kHeaderFileSize = 4;
inline constexpr size_t kHeaderEntryCount = 8;
inline constexpr size_t kHeaderNameCount = 12;
inline constexpr size_t kHeaderNameTableSize = 16;
inline constexpr size_t kHeaderNameTableOffset = 20;
inline constexpr size_t kHeaderConstant12 = 28;
inline constexpr size_t kHeaderConstant10 = 32;

// Directory entry fields, as byte offsets; the words not named here are 0.
inline constexpr size_t kEntryNameId = 0;
inline constexpr size_t kEntryOffset = 8;
inline constexpr size_t kEntrySizeField = 12;
inline constexpr size_t kEntryKind = 24;
inline constexpr size_t kEntrySelfReference = 28;

// A reference names a directory entry: its index in the low 28 bits, the top bit set by the
// writers. Zero means "no entry" where a record may name none.
inline constexpr uint32_t kReferenceBit = 0x80000000;
inline constexpr uint32_t kReferenceIndexMask = 0x0FFFFFFF;
inline constexpr uint32_t ReferenceOf(uint32_t index) {
    return kReferenceBit + index;
}
inline constexpr uint32_t IndexOf(uint32_t reference) {
    return reference & kReferenceIndexMask;
}

// Section kinds.
inline constexpr uint32_t kKindHeader = 1;
inline constexpr uint32_t kKindRegion = 2;
inline constexpr uint32_t kKindMesh = 4;
inline constexpr uint32_t kKindGeometry = 8;
inline constexpr uint32_t kKindMapping = 16;
inline constexpr uint32_t kKindMaterial = 32;
inline constexpr uint32_t kKindValueTable = 0x2000;
inline constexpr uint32_t kKindSceneHeader = 0x80000000;

// The content of the ".header" section of a geometry file.
inline constexpr uint32_t kHeaderSectionMarker = 0x8000000F;

// Name-table entries: id, length of the text with its 0 byte, use count, then the text.
inline constexpr size_t kNameEntryFixedSize = 12;
// A longer name-table text marks a damaged file.
inline constexpr uint32_t kMaxNameLength = 256;
// The writers number names from here upward in byte-wise order of their texts.
inline constexpr uint32_t kFirstNameId = 0x00A00000;

// Instance records of the ".region" section: the mesh's reference, the instance's name id,
// position, rotation, scale, and the table index of its value group with a word telling whether
// it has one.
inline constexpr size_t kInstanceMeshReference = 0;
inline constexpr size_t kInstanceNameId = 4;
inline constexpr size_t kInstancePosition = 8;
inline constexpr size_t kInstanceRotation = 20;
inline constexpr size_t kInstanceScale = 32;
inline constexpr size_t kInstanceGroupIndex = 36;
inline constexpr size_t kInstanceHasGroup = 40;
inline constexpr size_t kInstanceRecordSize = 44;

} // namespace container

} // namespace ardunel
