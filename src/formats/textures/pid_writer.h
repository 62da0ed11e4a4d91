#pragma once

#include "formats/textures/pid_directory.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ardunel {

// The file image of a directory: header, palette table from byte 32, entry table right after it.
std::vector<uint8_t> SerializePid(const PidDirectory& directory);

// Replaces the file at `path` with the directory, never leaving it half-written. False when the
// file cannot be written; the old file is then left as it was.
bool WritePid(const PidDirectory& directory, const std::string& path);

} // namespace ardunel
