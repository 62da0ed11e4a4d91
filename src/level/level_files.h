#pragma once

#include <cstdint>
#include <string>

namespace ardunel {

// What a file is to the level.
enum class LevelFileRole : uint8_t { Scene, Geometry, TextureDirectory, TexturePages, Compressed };

inline constexpr LevelFileRole kLevelFileRoles[] = {
    LevelFileRole::Scene, LevelFileRole::Geometry, LevelFileRole::TextureDirectory,
    LevelFileRole::TexturePages, LevelFileRole::Compressed};

// The paths of one level's files. The texture pages and compressed pages may be empty.
struct LevelFiles {
    std::string name;    // the level's base name, lower-case
    std::string scnPath; // scene file
    std::string grfPath; // geometry file
    std::string pidPath; // texture directory
    std::string swpPath; // texture pages, or empty when none were found
    std::string spzPath; // compressed texture pages, or empty when there are none

    // The same files as they are on disk: '/' for every separator, and each name that does not
    // exist as spelled found by its case-blind match. The paths above are the level's own words,
    // shown to the user and stored in the scene file; the paths on disk are what the save, its
    // journal and the backups compare and write. Set once, when the level is located.
    struct OnDisk {
        bool found = false;
        std::string directory; // the scene file's directory, ending in '/'; empty for the
                               // current directory
        std::string scn, grf, pid, swp, spz;
    } onDisk;

    // The level's path of the file of `role`, empty when the level has none.
    const std::string& Path(LevelFileRole role) const;
    // The file of `role` on disk, empty when the level has none. A level put together by hand
    // (tools, tests), never located, is looked up on each call.
    std::string DiskPath(LevelFileRole role) const;
    // The scene file's directory on disk, ending in '/'; empty for the current directory.
    std::string DiskDirectory() const;
};

// Finds the level's files on disk and keeps their paths in `files.onDisk`.
void FindOnDisk(LevelFiles& files);

} // namespace ardunel
