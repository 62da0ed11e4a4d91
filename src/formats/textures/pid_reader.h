#pragma once

#include "formats/textures/pid_directory.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ardunel {

// The eight header fields as the file holds them.
struct PidHeader {
    uint32_t version = 0;
    uint32_t fixedField = 0;
    uint32_t entryTableOffset = 0;
    uint32_t entryCount = 0;
    uint32_t paletteTableOffset = 0;
    uint32_t paletteCount = 0;
    uint32_t primarySize = 0;
    uint32_t primaryUsed = 0;
};

// The header of a file at least 32 bytes long, whatever its version.
std::optional<PidHeader> ParsePidHeader(std::span<const uint8_t> file);

// Reads a level's texture directory. The directory is cleared first; on false (the file cannot
// be read, is not a texture directory, or ends before the palettes or entries its header
// announces) it stays empty.
bool ReadPid(PidDirectory& directory, const std::string& path);
bool ParsePid(PidDirectory& directory, std::span<const uint8_t> file);

} // namespace ardunel
