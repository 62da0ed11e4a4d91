/*
 * Parses a level's texture directory from bytes or from a file. The header gives the counts and
 * the entry table's place; palettes are read next, then entries, each table through its own cursor
 * over the same bytes. Palette tags are recovered last, as that needs both tables.
 */
#include "textures/pid_reader.h"

#include "platform/file_system.h"
#include "scene/byte_cursor.h"
#include "textures/pid_entry_record.h"

namespace ardunel {

namespace {

bool ReadPalette(ByteCursor& cursor, PidPalette& palette) {
    cursor.Skip(4); // the record size, which the count below makes redundant
    palette.count = cursor.U32();
    palette.key = cursor.U32();
    // Checked before the bytes are taken and copied, so a damaged count ends the parse here.
    if (!cursor.CanRead(palette.count, pid::kColourSize))
        return false;
    auto colours = cursor.Take(size_t{palette.count} * pid::kColourSize);
    palette.colours.assign(colours.begin(), colours.end());
    palette.reserved = cursor.U32();
    return cursor.Ok();
}

// A palette's tag is not stored with it; the first smaller mip level that uses the palette
// carries it in the top bits of its mipInfo.
void RecoverPaletteTags(PidDirectory& directory) {
    for (const PidEntry& entry : directory.entries) {
        // A mipInfo of 0 carries no tag, and the palette index comes from the file, so it is
        // checked before use.
        if (entry.mipInfo == 0 || !HasPalette(directory, entry.paletteIndex))
            continue;
        PidPalette& palette = directory.palettes[static_cast<size_t>(entry.paletteIndex)];
        if (!palette.tag)
            palette.tag = entry.mipInfo >> pid::kTagShift;
    }
}

bool ParseInto(PidDirectory& directory, std::span<const uint8_t> file) {
    ByteCursor header(file);
    if (header.U32() != pid::kVersion || !header.Ok())
        return false;
    header.Skip(4);
    uint32_t entryTableOffset = header.U32();
    uint32_t entryCount = header.U32();
    header.Skip(4); // the palette table is always read from right after the header
    uint32_t paletteCount = header.U32();
    directory.primarySize = header.U32();
    directory.primaryUsed = header.U32();
    if (!header.Ok())
        return false;

    ByteCursor palettes(file);
    palettes.Seek(pid::kPaletteTableOffset);
    // Palettes vary in length, so this tests their fixed parts alone. It keeps a damaged count
    // from driving the resize below; ReadPalette checks the colours.
    if (!palettes.CanRead(paletteCount, pid::kPaletteFixedSize))
        return false;
    directory.palettes.resize(paletteCount);
    for (PidPalette& palette : directory.palettes)
        if (!ReadPalette(palettes, palette))
            return false;

    ByteCursor entries(file);
    // The count is tested against the bytes left before memory is reserved for it.
    if (!entries.Seek(entryTableOffset) || !entries.CanRead(entryCount, pid::kEntrySize))
        return false;
    directory.entries.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
        directory.entries.push_back(ReadPidEntry(entries));
    if (!entries.Ok())
        return false;

    RecoverPaletteTags(directory);
    return true;
}

} // namespace

// ParseInto fills the directory as it goes, so a failure halfway leaves palettes or entries behind
// that must be cleared again.
bool ParsePid(PidDirectory& directory, std::span<const uint8_t> file) {
    directory.Clear();
    if (ParseInto(directory, file))
        return true;
    directory.Clear();
    return false;
}

bool ReadPid(PidDirectory& directory, const std::string& path) {
    // ParsePid clears too, but it is not reached when the file cannot be read.
    directory.Clear();
    auto file = ReadWholeFile(path);
    return file && ParsePid(directory, *file);
}

} // namespace ardunel
