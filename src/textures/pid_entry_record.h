/*
 * Converts a texture directory entry between its file bytes and a PidEntry. Fourteen four-byte
 * fields pass through in file order, with the reserved ones kept so that an entry that is read and
 * written again loses nothing. Neither function checks a value.
 */
#pragma once

#include "base/byte_cursor.h"
#include "base/byte_writer.h"
#include "textures/pid_directory.h"

namespace ardunel {

// The 56-byte texture entry, read and written side by side so that the two cannot drift apart.
inline PidEntry ReadPidEntry(ByteCursor& cursor) {
    // The order of these reads is the file layout, so WritePidEntry must change with it. Running
    // out of bytes is not reported here; the caller checks the cursor after reading.
    PidEntry entry;
    entry.entrySize = cursor.U32();
    entry.swpOffset = cursor.U32();
    entry.width = cursor.U32();
    entry.height = cursor.U32();
    entry.pitch = cursor.U32();
    entry.bitsPerPixel = cursor.U32();
    entry.reserved24 = cursor.U32();
    entry.transparency = cursor.U32();
    entry.reserved32 = cursor.U32();
    entry.occlusion = cursor.U32();
    entry.paletteIndex = cursor.I32();
    entry.reserved44 = cursor.U32();
    entry.id = cursor.U32();
    entry.mipInfo = cursor.U32();
    return entry;
}

inline void WritePidEntry(ByteWriter& writer, const PidEntry& entry) {
    writer.U32(entry.entrySize);
    writer.U32(entry.swpOffset);
    writer.U32(entry.width);
    writer.U32(entry.height);
    writer.U32(entry.pitch);
    writer.U32(entry.bitsPerPixel);
    writer.U32(entry.reserved24);
    writer.U32(entry.transparency);
    writer.U32(entry.reserved32);
    writer.U32(entry.occlusion);
    writer.I32(entry.paletteIndex);
    writer.U32(entry.reserved44);
    writer.U32(entry.id);
    writer.U32(entry.mipInfo);
}

} // namespace ardunel
