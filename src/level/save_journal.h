#pragma once

#include "level/level_change.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// The record of a save in progress, written and flushed before the save changes any level
// file: under its own name while the save may still be undone, under the journal's name once
// it is committed. It lets the next run undo a save that a kill, a crash or a power cut
// interrupted before it committed, and finish one interrupted after. Every step in it can be
// taken again without harm, so a save interrupted while it finishes is finished again from the
// start.
struct SaveJournal {
    struct Move {
        std::string from; // a complete new file beside its target
        std::string to;   // the level file it replaces

        bool operator==(const Move&) const = default;
    };
    // A file changed in place. What it gains at its end is written before the save commits
    // (nothing of the old file is lost by it, and it is written only once); what it holds is
    // changed only after.
    struct Patched {
        std::string path;
        uint64_t oldSize = 0;  // its size before the save: a save undone cuts it back to it
        int64_t oldTime = 0;   // its last-write time before the save, in ns since 1970
        uint64_t newSize = 0;  // its size after the save
        uint32_t grownSum = 0; // CRC-32 of the bytes from oldSize to newSize
        std::vector<FilePatch> patches; // writes within the old size, made once committed

        bool operator==(const Patched&) const = default;
    };

    std::vector<Move> moves;
    std::vector<Patched> patched;
    std::string timeFrom;
    std::string timeTo;
    // The save's backup: written under the first name, given the second before the save
    // commits.
    std::string backupUnfinished;
    std::string backupDirectory;

    bool operator==(const SaveJournal&) const = default;
};

// CRC-32 of the bytes from `from` to `to` of a file that held zeros there before `patches` were
// written into it in their order: what a file changed in place gains at its end.
uint32_t GrowthChecksum(std::span<const FilePatch> patches, uint64_t from, uint64_t to);

// The journal's bytes, ending in a checksum of all before it.
std::vector<uint8_t> EncodeSaveJournal(const SaveJournal& journal);

// The journal the bytes hold, or nothing when they are not a whole journal (one whose writing
// was cut short, or a damaged file): such a save never committed.
std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes);

} // namespace ardunel
