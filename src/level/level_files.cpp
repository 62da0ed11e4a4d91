/*
 * Answers which path a level file has, given its role, from two sets of paths: the level's own
 * spelling and the resolved names on disk. FindOnDisk derives the second set from the first and
 * marks it found; from then on DiskPath and DiskDirectory read the stored copies. Before that they
 * resolve the level's path on each call. A path changed after FindOnDisk therefore reaches the
 * disk getters only when FindOnDisk runs again.
 */
#include "level/level_files.h"

#include "base/paths.h"
#include "platform/file_system.h"

namespace ardunel {

namespace {

std::string OnDiskOf(const std::string& path) {
    // An empty path means the level has no such file, and it must stay empty for callers to see
    // that.
    return path.empty() ? std::string() : ResolvePath(path);
}

} // namespace

const std::string& LevelFiles::Path(LevelFileRole role) const {
    switch (role) {
    case LevelFileRole::Scene:
        return scnPath;
    case LevelFileRole::Geometry:
        return grfPath;
    case LevelFileRole::TextureDirectory:
        return pidPath;
    case LevelFileRole::TexturePages:
        return swpPath;
    case LevelFileRole::Compressed:
        break;
    }
    return spzPath;
}

std::string LevelFiles::DiskPath(LevelFileRole role) const {
    if (!onDisk.found)
        return OnDiskOf(Path(role));
    switch (role) {
    case LevelFileRole::Scene:
        return onDisk.scn;
    case LevelFileRole::Geometry:
        return onDisk.grf;
    case LevelFileRole::TextureDirectory:
        return onDisk.pid;
    case LevelFileRole::TexturePages:
        return onDisk.swp;
    case LevelFileRole::Compressed:
        break;
    }
    return onDisk.spz;
}

std::string LevelFiles::DiskDirectory() const {
    return onDisk.found ? onDisk.directory : SplitPath(OnDiskOf(scnPath)).first;
}

void FindOnDisk(LevelFiles& files) {
    LevelFiles::OnDisk& disk = files.onDisk;
    disk.scn = OnDiskOf(files.scnPath);
    disk.grf = OnDiskOf(files.grfPath);
    disk.pid = OnDiskOf(files.pidPath);
    disk.swp = OnDiskOf(files.swpPath);
    disk.spz = OnDiskOf(files.spzPath);
    disk.directory = SplitPath(disk.scn).first;
    disk.found = true;
}

} // namespace ardunel
