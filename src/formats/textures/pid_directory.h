#pragma once

#include "formats/textures/pid_layout.h"
#include "formats/textures/texture_id.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ardunel {

// One 56-byte texture entry, field by field in file order. Reserved fields keep what was read so
// that a directory is written back as it came.
struct PidEntry {
    uint32_t entrySize = pid::kEntrySize;
    uint32_t swpOffset = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    uint32_t bitsPerPixel = 0;
    uint32_t reserved24 = 0;
    uint32_t transparency = 0;
    uint32_t reserved32 = 0;
    uint32_t occlusion = 0;
    int32_t paletteIndex = -1;
    uint32_t reserved44 = 0;
    TextureId id = 0;
    uint32_t mipInfo = 0;

    bool operator==(const PidEntry&) const = default;
};

struct PidPalette {
    std::vector<uint8_t> colours; // count * 4 bytes: blue, green, red, reserved
    uint32_t count = 0;
    uint32_t key = 0;
    uint32_t reserved = 0;
    // The 12-bit tag that smaller mip levels carry in their mipInfo. It is not stored with the
    // palette; after a read it is known only once an entry using the palette reveals it.
    std::optional<uint32_t> tag;

    bool operator==(const PidPalette&) const = default;
};

// A level's texture directory in memory.
struct PidDirectory {
    std::vector<PidEntry> entries;
    std::vector<PidPalette> palettes;
    uint32_t primarySize = 0;
    uint32_t primaryUsed = 0;

    void Clear() { *this = PidDirectory{}; }
    bool operator==(const PidDirectory&) const = default;
};

// The index of the first palette with exactly these colours (count and all four bytes of each),
// or of a new palette with a copy of them, key, reserved and tag 0.
int FindOrAddPalette(PidDirectory& directory, std::span<const uint8_t> colours);

void RemoveEntriesWithId(PidDirectory& directory, TextureId id);
bool HasTexture(const PidDirectory& directory, TextureId id);

// Where the entry's last pixel ends in the SWP: swpOffset + (height - 1) * pitch + width. Computed
// wide, so that damaged fields give a large number instead of wrapping around.
int64_t EntryExtent(const PidEntry& entry);

// True when the palette index names a palette of the directory.
bool HasPalette(const PidDirectory& directory, int32_t paletteIndex);

// The entry that remembers the primary-space packer: its first page and its number of pages.
bool IsPackingRecord(const PidEntry& entry);
PidEntry MakePackingRecord(uint32_t firstPageOffset, uint32_t pageCount);
// The directory's packing record, when its last entry is one.
const PidEntry* FindPackingRecord(const PidDirectory& directory);

// Gives palette j the tag and key of pair j mod 98 (and reserved 0), then writes each palette's
// tag into the mipInfo of the smaller mip levels that use it. Run before every write of an
// updated directory.
void AssignPaletteTags(PidDirectory& directory);

// Whether the entry's pixels reach past `limit` bytes of the texture pages. Computed without
// wrapping around, so that damaged fields cannot hide an entry that reaches past the end.
bool EntryEndsPast(const PidEntry& entry, uint64_t limit);
// How many bytes past `limit` the entry's pixels reach, 0 when they end within it; the largest
// uint64_t stands for an end beyond what 64 bits hold.
uint64_t EntryBytesPast(const PidEntry& entry, uint64_t limit);

} // namespace ardunel
