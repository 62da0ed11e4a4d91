#pragma once

#include "textures/pid_directory.h"

#include <span>
#include <string>

namespace ardunel {

// Reads a level's texture directory. The directory is cleared first; on false (the file cannot
// be read, is not a texture directory, or ends before the palettes or entries its header
// announces) it stays empty.
bool ReadPid(PidDirectory& directory, const std::string& path);
bool ParsePid(PidDirectory& directory, std::span<const uint8_t> file);

} // namespace ardunel
