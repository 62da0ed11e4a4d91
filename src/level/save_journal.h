#pragma once

#include "level/level_change.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// What a save still has to do once it has committed: the record that lets the next run finish
// a save that a kill, a crash or a power cut interrupted. Every step in it can be taken again
// without harm, so a save interrupted while it finishes is finished again from the start.
struct SaveJournal {
    struct Move {
        std::string from; // a complete new file beside its target
        std::string to;   // the level file it replaces

        bool operator==(const Move&) const = default;
    };
    struct Patched {
        std::string path;
        uint64_t minimumSize = 0;
        std::vector<FilePatch> patches;

        bool operator==(const Patched&) const = default;
    };

    std::vector<Move> moves;
    std::vector<Patched> patched;
    std::string timeFrom;
    std::string timeTo;

    bool operator==(const SaveJournal&) const = default;
};

// The journal's bytes, ending in a checksum of all before it.
std::vector<uint8_t> EncodeSaveJournal(const SaveJournal& journal);

// The journal the bytes hold, or nothing when they are not a whole journal (one whose writing
// was cut short, or a damaged file): such a save never committed.
std::optional<SaveJournal> DecodeSaveJournal(std::span<const uint8_t> bytes);

} // namespace ardunel
