/*
 * Edits and measures a texture directory held in memory: it finds or adds palettes, looks entries
 * up by id, works out how far an entry's pixels reach, and brings palette tags and mipInfo into
 * step. Entries name palettes by index, so palettes are only ever appended here and existing
 * indexes stay valid. AssignPaletteTags overwrites the tag 0 that a newly added palette starts
 * with.
 */
#include "formats/textures/pid_directory.h"

#include "formats/textures/palette_pairs.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace ardunel {

int FindOrAddPalette(PidDirectory& directory, std::span<const uint8_t> colours) {
    uint32_t count = static_cast<uint32_t>(colours.size() / pid::kColourSize);
    for (size_t i = 0; i < directory.palettes.size(); ++i) {
        const PidPalette& palette = directory.palettes[i];
        // The size test comes before std::equal, which reads as many bytes from the palette as
        // `colours` holds.
        if (palette.count == count && palette.colours.size() == colours.size() &&
            std::equal(colours.begin(), colours.end(), palette.colours.begin()))
            return static_cast<int>(i);
    }
    PidPalette palette;
    palette.colours.assign(colours.begin(), colours.end());
    palette.count = count;
    palette.tag = 0;
    directory.palettes.push_back(std::move(palette));
    return static_cast<int>(directory.palettes.size() - 1);
}

void RemoveEntriesWithId(PidDirectory& directory, TextureId id) {
    // Removes every entry with the id, not just the first; the others keep their order.
    std::erase_if(directory.entries, [id](const PidEntry& entry) { return entry.id == id; });
}

bool HasTexture(const PidDirectory& directory, TextureId id) {
    return std::any_of(directory.entries.begin(), directory.entries.end(),
                       [id](const PidEntry& entry) { return entry.id == id; });
}

int64_t EntryExtent(const PidEntry& entry) {
    // Damaged fields can make the rows' span exceed 63 bits; such an entry ends "very far away".
    constexpr uint64_t kFar = uint64_t{1} << 62;
    // Offset 1000, height 3, pitch 512 and width 100 give 1000 + 1024 + 100 = 2124. Height 0 has
    // its own case because height - 1 would wrap to 4294967295 in 32 bits.
    int64_t rows = entry.height == 0
                       ? -int64_t{entry.pitch}
                       : static_cast<int64_t>(std::min<uint64_t>(
                             uint64_t{entry.height - 1} * uint64_t{entry.pitch}, kFar));
    return int64_t{entry.swpOffset} + rows + int64_t{entry.width};
}

bool HasPalette(const PidDirectory& directory, int32_t paletteIndex) {
    // Turns away -1, the value a new entry starts with, as well as indexes past the end.
    return paletteIndex >= 0 && static_cast<size_t>(paletteIndex) < directory.palettes.size();
}

bool EntryEndsPast(const PidEntry& entry, uint64_t limit) {
    return EntryBytesPast(entry, limit) > 0;
}

uint64_t EntryBytesPast(const PidEntry& entry, uint64_t limit) {
    // Offset and row bytes stay below 2^62, the rows' span below 2^64: only the last sum can
    // overflow, and it saturates.
    const uint64_t start = entry.swpOffset;
    // Whole bytes per pixel: 8 bits count as 1 byte, 16 as 2, and anything below 8 as 0.
    const uint64_t rowBytes = uint64_t{entry.bitsPerPixel / 8} * entry.width;
    uint64_t end = 0;
    if (entry.height == 0) {
        // No rows: the extent ends one pitch before the end of a first row.
        if (start + rowBytes <= entry.pitch)
            return 0;
        // The test above keeps this subtraction from wrapping below 0.
        end = start + rowBytes - entry.pitch;
    } else {
        const uint64_t rows = uint64_t{entry.height - 1} * entry.pitch;
        const uint64_t rest = start + rowBytes;
        // Compares against the room left before adding, since the sum itself could already have
        // wrapped.
        end = rows > std::numeric_limits<uint64_t>::max() - rest
                  ? std::numeric_limits<uint64_t>::max()
                  : rows + rest;
    }
    return end > limit ? end - limit : 0;
}

bool IsPackingRecord(const PidEntry& entry) {
    // All three fields must match, because an ordinary texture's id may also happen to be 12345.
    return entry.id == pid::kPackingRecordId && entry.width == pid::kPackingRecordWidth &&
           entry.pitch == pid::kPackingRecordPitch;
}

PidEntry MakePackingRecord(uint32_t firstPageOffset, uint32_t pageCount) {
    PidEntry record;
    record.entrySize = pid::kEntrySize;
    record.swpOffset = firstPageOffset;
    record.width = pid::kPackingRecordWidth;
    // The height field carries the page count. mipInfo stays 0, so AssignPaletteTags leaves the
    // record alone although its palette index is 0.
    record.height = pageCount;
    record.pitch = pid::kPackingRecordPitch;
    record.paletteIndex = 0;
    record.id = pid::kPackingRecordId;
    return record;
}

const PidEntry* FindPackingRecord(const PidDirectory& directory) {
    // Looks at the last entry only. The pointer goes into the entries vector, so adding or
    // removing entries can invalidate it.
    if (directory.entries.empty() || !IsPackingRecord(directory.entries.back()))
        return nullptr;
    return &directory.entries.back();
}

void AssignPaletteTags(PidDirectory& directory) {
    for (size_t j = 0; j < directory.palettes.size(); ++j) {
        // Palette 97 gets the last pair and palette 98 starts again at pair 0.
        const PalettePair& pair = kPalettePairs[j % kPalettePairs.size()];
        PidPalette& palette = directory.palettes[j];
        palette.tag = pair.tag;
        palette.key = pair.key;
        palette.reserved = 0;
    }
    for (PidEntry& entry : directory.entries) {
        if (entry.mipInfo == 0 || !HasPalette(directory, entry.paletteIndex))
            continue;
        // The tag can be read without a check because the loop above has just set one on every
        // palette.
        uint32_t tag = *directory.palettes[static_cast<size_t>(entry.paletteIndex)].tag;
        // Only the top 12 bits change: 0x12304020 with tag 0xABC becomes 0xABC04020.
        entry.mipInfo = pid::WithMipInfoTag(entry.mipInfo, tag);
    }
}

} // namespace ardunel
