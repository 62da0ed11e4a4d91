/*
 * Turns the bytes of a texture directory into a PidDirectory: the header first, then palettes,
 * then entries, and last the palette tags that the entries reveal. The steps fill the caller's
 * directory directly, so ParsePid clears it again when one of them fails. Counts from the file are
 * checked against its length before memory is set aside for them.
 */
#include "formats/textures/pid_reader.h"

#include "base/byte_cursor.h"
#include "formats/textures/pid_records.h"
#include "platform/file_system.h"

namespace ardunel {

namespace {

bool ReadPalette(ByteCursor& cursor, PidPalette& palette) {
    const auto head = TakeRecord<PidPaletteHead>(cursor);
    palette.count = head.count;
    palette.key = head.key;
    // The count comes from the file, so it is checked before it sizes the copy below.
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
        if (entry.mipInfo == 0 || !HasPalette(directory, entry.paletteIndex))
            continue;
        PidPalette& palette = directory.palettes[static_cast<size_t>(entry.paletteIndex)];
        // The first entry with a nonzero mipInfo decides; later ones with another tag do not
        // change it.
        if (!palette.tag)
            palette.tag = pid::MipInfoTag(entry.mipInfo);
    }
}

bool ParseInto(PidDirectory& directory, std::span<const uint8_t> file) {
    auto header = ParsePidHeader(file);
    if (!header || header->version != pid::kVersion)
        return false;
    directory.primarySize = header->primarySize;
    directory.primaryUsed = header->primaryUsed;
    const uint32_t paletteCount = header->paletteCount;
    const uint32_t entryCount = header->entryCount;
    const uint32_t entryTableOffset = header->entryTableOffset;

    // The palette table is always read from right after the header, whatever the header says.
    ByteCursor palettes(file);
    palettes.Seek(pid::kPaletteTableOffset);
    // Checks the least the palettes can take, 16 bytes each without colours, so that a damaged
    // count fails before the resize. ReadPalette then checks each palette's colours.
    if (!palettes.CanRead(paletteCount, pid::kPaletteFixedSize))
        return false;
    directory.palettes.resize(paletteCount);
    for (PidPalette& palette : directory.palettes)
        if (!ReadPalette(palettes, palette))
            return false;

    ByteCursor entries(file);
    // Entries have a cursor of their own because their table is found through the header's offset,
    // not by where the palettes ended.
    if (!entries.Seek(entryTableOffset) || !entries.CanRead(entryCount, pid::kEntrySize))
        return false;
    directory.entries.reserve(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i)
        directory.entries.push_back(TakeRecord<PidEntry>(entries));
    if (!entries.Ok())
        return false;

    // Runs last, since it needs both the entries and the palettes they index.
    RecoverPaletteTags(directory);
    return true;
}

} // namespace

std::optional<PidHeader> ParsePidHeader(std::span<const uint8_t> file) {
    ByteCursor cursor(file);
    auto header = TakeRecord<PidHeader>(cursor);
    // TakeRecord hands back a record even when the bytes run out; only the cursor's state tells.
    if (!cursor.Ok())
        return std::nullopt;
    return header;
}

bool ParsePid(PidDirectory& directory, std::span<const uint8_t> file) {
    directory.Clear();
    if (ParseInto(directory, file))
        return true;
    directory.Clear();
    return false;
}

bool ReadPid(PidDirectory& directory, const std::string& path) {
    // Cleared here too, because ParsePid is not reached when the file cannot be read.
    directory.Clear();
    auto file = ReadWholeFile(path);
    return file && ParsePid(directory, *file);
}

} // namespace ardunel
