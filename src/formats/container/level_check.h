#pragma once

#include "model/scene.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ardunel {

// The longest name a level holds: the name table stores a name with its closing zero byte, and
// the reader takes a longer entry for damage.
inline constexpr size_t kMaxLevelNameLength = 255;

// Checks in memory that the level written from `scene`, with its geometry file at `grfPath`,
// can be read back: every name fits the name table, every number the game reads is finite, the
// scene file can store the geometry file's path, and the geometry file as the writer builds it
// loads with the same meshes and instances. Returns one sentence per problem found (without a
// severity word or line end); none when the level can be saved, and `grfBytes` then holds the
// geometry file that was checked, for the save to write (else it is emptied). The geometry
// writer sets the meshes' references and the values' table numbers.
std::vector<std::string> CheckLevelBeforeSave(Scene& scene, const std::string& grfPath,
                                              std::vector<uint8_t>& grfBytes);
inline std::vector<std::string> CheckLevelBeforeSave(Scene& scene, const std::string& grfPath) {
    std::vector<uint8_t> unused;
    return CheckLevelBeforeSave(scene, grfPath, unused);
}

} // namespace ardunel
