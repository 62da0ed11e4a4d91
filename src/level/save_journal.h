#pragma once

#include "level/level_change.h"
#include "level/level_files.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// A level file as a save journal names it. On the disk the journal stores the path relative to
// its own folder where the file lies in it, so a level folder that is copied or moved with an
// interrupted save in it is recovered where it is now, never at the paths of its old place.
struct JournalFile {
    LevelFileRole role = LevelFileRole::Scene;
    std::string path;       // the level's path of the file, before links are followed
    std::string linkTarget; // the file `path` led to through symbolic links; empty for no link

    // The file the save changes: the link's target, or the file itself.
    const std::string& Target() const { return linkTarget.empty() ? path : linkTarget; }
    bool Empty() const { return path.empty(); }
    bool operator==(const JournalFile&) const = default;
};

// The record of a save in progress, written and flushed before the save changes any level
// file: under its own name while the save may still be undone, under the journal's name once
// it is committed. It lets the next run undo a save that a kill, a crash or a power cut
// interrupted before it committed, and finish one interrupted after. Every step in it can be
// taken again without harm, so a save interrupted while it finishes is finished again from the
// start. It records the sizes and times the files have, so that recovery can tell the files
// it left from files changed or put there since.
struct SaveJournal {
    // A level file replaced by a complete new file written beside its target.
    struct Move {
        JournalFile file;
        uint64_t newSize = 0; // the size of the new file
        bool targetExisted = false;
        uint64_t oldSize = 0; // the target's size before the save, when it existed
        int64_t oldTime = 0;  // and its last-write time, in ns since 1970

        bool operator==(const Move&) const = default;
    };
    // A file changed in place. What it gains at its end is written before the save commits
    // (nothing of the old file is lost by it, and it is written only once); what it holds is
    // changed only after.
    struct Patched {
        JournalFile file;
        uint64_t oldSize = 0;  // its size before the save: a save undone cuts it back to it
        int64_t oldTime = 0;   // its last-write time before the save, in ns since 1970
        uint64_t newSize = 0;  // its size after the save
        uint32_t grownSum = 0; // CRC-32 of the bytes from oldSize to newSize
        std::vector<FilePatch> patches; // writes within the old size, made once committed

        bool operator==(const Patched&) const = default;
    };

    std::vector<Move> moves;
    std::vector<Patched> patched;
    // When set, `timeTo` takes the last-write time of `timeFrom` once the files have changed.
    JournalFile timeFrom;
    JournalFile timeTo;
    // The save's backup: written under the first name, given the second before the save
    // commits. Empty when the save makes none.
    std::string backupUnfinished;
    std::string backupDirectory;

    bool operator==(const SaveJournal&) const = default;
};

// CRC-32 of the bytes from `from` to `to` of a file that held zeros there before `patches` were
// written into it in their order: what a file changed in place gains at its end.
uint32_t GrowthChecksum(std::span<const FilePatch> patches, uint64_t from, uint64_t to);

// The journal's bytes, ending in a checksum of all before it. Paths under `folder` (the
// journal's own directory, without a separator at its end) are stored relative to it.
std::vector<uint8_t> EncodeSaveJournal(const SaveJournal& journal, const std::string& folder);

// The journal the bytes hold, its relative paths taken from `folder`, or nothing when they are
// not a whole journal (one whose writing was cut short, or a damaged file: such a save never
// committed) or a relative path leads out of the folder.
std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes,
                                             const std::string& folder);

} // namespace ardunel
