#pragma once

#include <string>

namespace ardunel {

// The level's name: its files are "sample.scn", "sample.grf", "sample-130.pid" and
// "sample-130.swp".
inline constexpr const char* kSampleLevelName = "sample";

// Writes a small level into `directory` (which must exist): a sky, a terrain placement, a player
// with all its part meshes, and a few props, with every texture they name in the level's texture
// directory and pages. The textures go in through the program's own texture add, from bitmaps
// written to `scratchDirectory` (which must exist and end in a separator). False after writing
// the reason to `error`; the program's messages go to `log`.
bool WriteSampleLevel(const std::string& directory, const std::string& scratchDirectory,
                      std::string& log, std::string& error);

} // namespace ardunel
