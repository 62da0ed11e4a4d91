#pragma once

#include "formats/textures/pid_directory.h"
#include "level/level_files.h"
#include "model/scene.h"
#include "support/bitmap_writer.h"
#include "support/temp_dir.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ardunel::test {

// A mesh with one triangle per material and a value group named like it; with `diffuse`, the
// group holds a "Diffuse" float.
std::unique_ptr<Mesh> TexturedMesh(const std::string& name, std::vector<Material> materials,
                                   std::optional<float> diffuse = std::nullopt);

// Every file's bytes and last-write time, by path.
using FileSnapshot = std::map<std::string, std::pair<std::vector<uint8_t>, std::optional<int64_t>>>;

// Every regular file below `directory`, hidden ones and those of subdirectories included, with
// its bytes and last-write time; every directory below it as an entry of its own (path ending
// in '/', no bytes, no time), so that a directory made or removed shows too.
FileSnapshot SnapshotTree(const std::string& directory);

// A level on disk in a temporary directory: "level.scn", "level.grf", "level-130.pid",
// "level-130.swp" and, when asked for, "level-130.spz", with bitmaps in "textures/".
class TextureLevel {
public:
    struct Options {
        PidDirectory directory; // the level's texture directory as written
        size_t swpSize = 0x40000;
        bool withSpz = true;
    };

    // The level's geometry holds `meshes`, each placed once.
    TextureLevel(std::vector<std::unique_ptr<Mesh>> meshes, const Options& options);

    const TempDir& Dir() const { return dir_; }
    LevelFiles Files() const;
    // The directory of the bitmaps, ending in a separator.
    std::string TextureDir() const { return dir_.Path() + "textures/"; }
    std::string WriteBitmap(const std::string& name, const TestBitmap& bitmap) const;

    // The level's own files (the bitmaps left out).
    FileSnapshot Snapshot() const;

    // The file times the level's files were given, and the SPZ's.
    static constexpr int64_t kOldTime = int64_t{1'000'000'000} * 1'000'000'000;
    static constexpr int64_t kSpzTime = kOldTime + int64_t{4242} * 1'000'000'000;

private:
    TempDir dir_;
    bool withSpz_;
};

} // namespace ardunel::test
