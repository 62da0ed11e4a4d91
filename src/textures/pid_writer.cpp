#include "textures/pid_writer.h"

#include "base/byte_writer.h"
#include "platform/file_system.h"
#include "textures/pid_entry_record.h"

namespace ardunel {

std::vector<uint8_t> SerializePid(const PidDirectory& directory) {
    ByteWriter writer;
    writer.U32(pid::kVersion);
    writer.U32(pid::kHeaderFixedValue);
    size_t entryTableOffsetSlot = writer.Reserve32();
    writer.U32(static_cast<uint32_t>(directory.entries.size()));
    writer.U32(pid::kPaletteTableOffset);
    writer.U32(static_cast<uint32_t>(directory.palettes.size()));
    writer.U32(directory.primarySize);
    writer.U32(directory.primaryUsed);

    for (const PidPalette& palette : directory.palettes) {
        writer.U32(static_cast<uint32_t>(pid::kPaletteFixedSize + palette.colours.size()));
        writer.U32(palette.count);
        writer.U32(palette.key);
        writer.Raw(palette.colours);
        writer.U32(palette.reserved);
    }

    writer.Patch32(entryTableOffsetSlot, static_cast<uint32_t>(writer.Size()));
    for (const PidEntry& entry : directory.entries)
        WritePidEntry(writer, entry);
    return std::move(writer.Bytes());
}

bool WritePid(const PidDirectory& directory, const std::string& path) {
    return WriteFileAtomically(path, SerializePid(directory));
}

} // namespace ardunel
