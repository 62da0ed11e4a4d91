#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ardunel {

// Bytes to write at one place of a file that is changed in place.
struct FilePatch {
    uint64_t offset = 0;
    std::vector<uint8_t> bytes;

    bool operator==(const FilePatch&) const = default;
};

// The new state of one level file.
struct LevelFileChange {
    enum class Kind {
        Replace,       // the file becomes `bytes`
        ReplaceByCopy, // the file becomes a copy of the file `source`
        Patch,         // `patches` are written into the file, grown first to `minimumSize`
    };

    Kind kind = Kind::Replace;
    std::string path; // the level's name for the file
    std::vector<uint8_t> bytes;
    std::string source;
    std::vector<FilePatch> patches;
    uint64_t minimumSize = 0;
};

// Everything one save changes in a level. Nothing of it reaches the disk but through the level
// save, which changes all of it or none.
struct LevelChange {
    std::vector<LevelFileChange> files;
    // When both are set, the file `timeTo` is given the last-write time of `timeFrom` once the
    // files have changed (the texture pages take the time of their compressed copy).
    std::string timeFrom;
    std::string timeTo;

    bool Empty() const { return files.empty(); }
};

} // namespace ardunel
