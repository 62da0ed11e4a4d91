/*
 * Lays a directory out as the bytes of its file and replaces the file on disk with them. Palette
 * tags reach the file only through the mipInfo of entries, so those must be up to date beforehand.
 */
#include "formats/textures/pid_writer.h"

#include "base/byte_writer.h"
#include "formats/textures/pid_records.h"
#include "platform/file_system.h"

namespace ardunel {

std::vector<uint8_t> SerializePid(const PidDirectory& directory) {
    // The header is filled in once the entry table's offset is known.
    ByteWriter writer;
    // Holds the header's 32 bytes free, which puts the first palette at kPaletteTableOffset.
    writer.Zeros(pid::kHeaderSize);

    for (const PidPalette& palette : directory.palettes) {
        // A palette of 256 colours gives 16 + 1024 = 1040. The count must match the colour bytes,
        // as the reader finds the next palette by the count.
        WriteRecord(writer, PidPaletteHead{.recordSize = static_cast<uint32_t>(
                                               pid::kPaletteFixedSize + palette.colours.size()),
                                           .count = palette.count,
                                           .key = palette.key});
        writer.Raw(palette.colours);
        writer.U32(palette.reserved);
    }

    // Taken after the last palette and before the first entry; one palette of 256 colours gives 32
    // + 1040 = 1072.
    auto entryTableOffset = static_cast<uint32_t>(writer.Size());
    for (const PidEntry& entry : directory.entries)
        WriteRecord(writer, entry);

    StoreRecord(writer.Bytes().data(),
                PidHeader{.version = pid::kVersion,
                          .fixedField = pid::kHeaderFixedValue,
                          .entryTableOffset = entryTableOffset,
                          .entryCount = static_cast<uint32_t>(directory.entries.size()),
                          .paletteTableOffset = pid::kPaletteTableOffset,
                          .paletteCount = static_cast<uint32_t>(directory.palettes.size()),
                          .primarySize = directory.primarySize,
                          .primaryUsed = directory.primaryUsed});
    return std::move(writer.Bytes());
}

bool WritePid(const PidDirectory& directory, const std::string& path) {
    return WriteFileAtomically(path, SerializePid(directory));
}

} // namespace ardunel
