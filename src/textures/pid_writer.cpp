/*
 * Lays out a texture directory as the bytes of a PID file, header, palettes, then entries, and
 * hands them to a single whole-file write.
 */
#include "textures/pid_writer.h"

#include "base/byte_writer.h"
#include "platform/file_system.h"
#include "textures/pid_entry_record.h"

namespace ardunel {

std::vector<uint8_t> SerializePid(const PidDirectory& directory) {
    // The header is filled in once the entry table's offset is known.
    ByteWriter writer;
    // Holding the header's place now makes writer.Size() count from the start of the file.
    writer.Zeros(pid::kHeaderSize);

    for (const PidPalette& palette : directory.palettes) {
        // The size covers the fixed fields too: 1024 bytes of colours give kPaletteFixedSize +
        // 1024.
        writer.U32(static_cast<uint32_t>(pid::kPaletteFixedSize + palette.colours.size()));
        writer.U32(palette.count);
        writer.U32(palette.key);
        writer.Raw(palette.colours);
        writer.U32(palette.reserved);
    }

    // Must be taken after the last palette and before the first entry; without palettes it equals
    // kHeaderSize.
    auto entryTableOffset = static_cast<uint32_t>(writer.Size());
    for (const PidEntry& entry : directory.entries)
        WritePidEntry(writer, entry);

    writer.Patch32(pid::kVersionField, pid::kVersion);
    writer.Patch32(pid::kFixedValueField, pid::kHeaderFixedValue);
    writer.Patch32(pid::kEntryTableOffsetField, entryTableOffset);
    writer.Patch32(pid::kEntryCountField, static_cast<uint32_t>(directory.entries.size()));
    writer.Patch32(pid::kPaletteTableOffsetField, pid::kPaletteTableOffset);
    writer.Patch32(pid::kPaletteCountField, static_cast<uint32_t>(directory.palettes.size()));
    writer.Patch32(pid::kPrimarySizeField, directory.primarySize);
    writer.Patch32(pid::kPrimaryUsedField, directory.primaryUsed);
    return std::move(writer.Bytes());
}

bool WritePid(const PidDirectory& directory, const std::string& path) {
    return WriteFileAtomically(path, SerializePid(directory));
}

} // namespace ardunel
