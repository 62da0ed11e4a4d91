/*
 * Maps the container's fixed-size records between plain structs and their bytes in the file. Each
 * struct holds just the values that vary, and the RecordFormat after it ties the members to byte
 * offsets and adds the zero and constant words that have no member. ContainerWriter stores its
 * header, directory entries and name heads through these tables, so an offset changed here changes
 * the files it writes.
 */
#pragma once

#include "base/record_fields.h"
#include "formats/container/container_layout.h"
#include "model/scene.h"

#include <cstdint>
#include <tuple>

namespace ardunel {

// The fixed-size records of the container, each described once for its reader and its writer
// (base/record_fields.h), at the offsets of scene/container_layout.h.

struct ContainerHeader {
    uint32_t magic = 0;
    // Counts the name table too, so the writer knows it only after the last name and stores the
    // header last, over bytes reserved as zeros.
    uint32_t fileSize = 0;
    uint32_t entryCount = 0;
    uint32_t nameCount = 0;
    uint32_t nameTableSize = 0;
    uint32_t nameTableOffset = 0;
};

template <> struct RecordFormat<ContainerHeader> {
    static constexpr size_t kSize = container::kHeaderSize;
    // The parts cover all 48 bytes: fields 0 to 23, zeros 24 to 27, constants 28 to 35, then 48 -
    // 36 = 12 bytes of zeros.
    static constexpr auto kParts = std::tuple{
        Field{container::kHeaderMagic, &ContainerHeader::magic},
        Field{container::kHeaderFileSize, &ContainerHeader::fileSize},
        Field{container::kHeaderEntryCount, &ContainerHeader::entryCount},
        Field{container::kHeaderNameCount, &ContainerHeader::nameCount},
        Field{container::kHeaderNameTableSize, &ContainerHeader::nameTableSize},
        Field{container::kHeaderNameTableOffset, &ContainerHeader::nameTableOffset},
        Zeros{container::kHeaderNameTableOffset + 4, 4},
        Fixed{container::kHeaderConstant12, 12},
        Fixed{container::kHeaderConstant10, 10},
        Zeros{container::kHeaderConstant10 + 4, kSize - (container::kHeaderConstant10 + 4)}};
};

// One entry of the data directory: where a section lies, its kind and its own reference.
struct DirectoryEntry {
    // The writer stores 0 for a name that was not registered before it opened the file.
    uint32_t nameId = 0;
    // Counted from the start of the file, not from the end of the directory.
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t kind = 0;
    // The entry's own index with the top bit set: entry 3 holds 0x80000003.
    uint32_t selfReference = 0;
};

template <> struct RecordFormat<DirectoryEntry> {
    static constexpr size_t kSize = container::kEntrySize;
    // The second gap runs from byte 16 to the kind at 24, so 8 bytes of zeros.
    static constexpr auto kParts =
        std::tuple{Field{container::kEntryNameId, &DirectoryEntry::nameId},
                   Zeros{container::kEntryNameId + 4, 4},
                   Field{container::kEntryOffset, &DirectoryEntry::offset},
                   Field{container::kEntrySizeField, &DirectoryEntry::size},
                   Zeros{container::kEntrySizeField + 4,
                         container::kEntryKind - (container::kEntrySizeField + 4)},
                   Field{container::kEntryKind, &DirectoryEntry::kind},
                   Field{container::kEntrySelfReference, &DirectoryEntry::selfReference}};
};

struct InstanceRecord {
    uint32_t meshReference = 0;
    uint32_t nameId = 0;
    Vector3 position{};
    Vector3 rotation{};
    float scale = 0;
    int32_t groupIndex = 0;
    uint32_t hasGroup = 0;
};

template <> struct RecordFormat<InstanceRecord> {
    static constexpr size_t kSize = container::kInstanceRecordSize;
    // Each vector takes 12 bytes: 8 + 12 = 20 for the rotation, 20 + 12 = 32 for the scale.
    static constexpr auto kParts =
        std::tuple{Field{container::kInstanceMeshReference, &InstanceRecord::meshReference},
                   Field{container::kInstanceNameId, &InstanceRecord::nameId},
                   Field{container::kInstancePosition, &InstanceRecord::position},
                   Field{container::kInstanceRotation, &InstanceRecord::rotation},
                   Field{container::kInstanceScale, &InstanceRecord::scale},
                   Field{container::kInstanceGroupIndex, &InstanceRecord::groupIndex},
                   Field{container::kInstanceHasGroup, &InstanceRecord::hasGroup}};
};

// The head of a name-table entry, before the name's text and its 0 byte.
struct NameEntryHead {
    uint32_t id = 0;
    // For "abc" this is 4, and the whole entry takes 12 + 4 = 16 bytes.
    uint32_t length = 0; // of the text with its 0 byte
    // Goes up by one each time the writer registers the name, duplicates included.
    uint32_t uses = 0;
};

template <> struct RecordFormat<NameEntryHead> {
    static constexpr size_t kSize = container::kNameEntryFixedSize;
    static constexpr auto kParts =
        std::tuple{Field{0, &NameEntryHead::id}, Field{4, &NameEntryHead::length},
                   Field{8, &NameEntryHead::uses}};
};

} // namespace ardunel
