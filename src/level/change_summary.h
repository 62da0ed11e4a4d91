#pragma once

#include "base/name_list.h"
#include "level/level_change.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

class Reporter;

// What a save would change in a level, gathered once the new level is ready in memory and
// logged before the user is asked: users keep one copy of a level, so they see what they agree
// to, whatever the front end.

// The names of the objects of one kind that the save adds to the level and replaces in it.
struct NamedChanges {
    NameList added;
    NameList replaced;

    bool Empty() const { return added.empty() && replaced.empty(); }
};

// One texture the save adds or replaces, as its largest level lies in the texture pages.
struct TextureChange {
    std::string name; // the bitmap's file name
    bool replaced = false;
    uint32_t width = 0;
    uint32_t height = 0;
    int levels = 0; // mip levels, the largest included
    uint64_t swpOffset = 0;
    int64_t page = 0;      // the 256 x 256 page its largest level lies in
    int paletteIndex = -1; // -1: no palette
};

// How much of the texture directory's room is taken.
struct TextureSpace {
    uint64_t primaryUsed = 0;
    std::optional<uint64_t> primarySize; // nothing: the primary space has no end
    size_t palettes = 0;
    size_t paletteRoom = 0;
};

struct TextureChanges {
    std::vector<TextureChange> textures; // in the order they are saved
    TextureSpace before;
    TextureSpace after;
};

// One file the save changes. A replaced file becomes `newSize` bytes long; a patched one gets
// `bytesWritten` bytes written into it and is `newSize` bytes long afterwards.
struct FileChangeFigures {
    std::string path;
    bool patched = false;
    std::optional<uint64_t> oldSize; // nothing: the file does not exist yet
    uint64_t newSize = 0;
    uint64_t bytesWritten = 0;
};

struct ChangeSummary {
    NamedChanges meshes;
    NamedChanges instances;
    std::optional<TextureChanges> textures; // nothing: the textures are not touched
    std::vector<FileChangeFigures> files;
};

// The figures of each file of `change`, against the files as they are now.
std::vector<FileChangeFigures> FileChangesOf(const LevelChange& change);

// The summary as lines of the message log, without line ends. Kinds of change the save does not
// make are left out.
std::vector<std::string> FormatChangeSummary(const ChangeSummary& summary);

// Logs the summary's lines after an empty line.
void LogChangeSummary(Reporter& report, const ChangeSummary& summary);

} // namespace ardunel
