#pragma once

// Save journals of the shapes a save writes, for the journal's tests and the seeds of its fuzz
// target.

#include "level/save_journal.h"

#include <string>
#include <utility>
#include <vector>

namespace ardunel::test {

// The folder the sample journals are written for.
inline constexpr const char* kJournalFolder = "/levels";

inline JournalFile Named(LevelFileRole role, std::string path, std::string linkTarget = {}) {
    return {role, std::move(path), std::move(linkTarget)};
}

// What the import of a model with two new textures leaves to do once it has committed: the
// pages lie in the game's folder, the geometry is a link.
inline SaveJournal ImportJournal() {
    SaveJournal journal;
    journal.moves = {
        {Named(LevelFileRole::Geometry, "/levels/sample.grf", "/models/real.grf"), 5000, true, 4000,
         1'797'405'540'241'280'430},
        {Named(LevelFileRole::Scene, "/levels/sample.scn"), 120, true, 120, 7},
        {Named(LevelFileRole::TextureDirectory, "/levels/sub/sample-130.pid"), 900, false, 0, 0}};
    journal.patched = {
        {Named(LevelFileRole::TexturePages, "/game/sample-130.swp"),
         0x40000,
         1'797'405'540'241'280'430,
         0x60000,
         0xCAFEF00D,
         {{0x20000, std::vector<uint8_t>(300, 0x5A)}, {0x30000, {1, 2, 3}}, {7, {}}}},
        {Named(LevelFileRole::Compressed, "/levels/sample-130.spz"),
         4096,
         -1,
         4096,
         0,
         {{0, {0x00, 0x00, 0x06, 0x00}}}}};
    journal.timeFrom = Named(LevelFileRole::Compressed, "/levels/sample-130.spz");
    journal.timeTo = Named(LevelFileRole::TexturePages, "/game/sample-130.swp");
    journal.backupUnfinished = "/levels/.ardunel-backups/.sample-20261216T041429Z.ardunel-new";
    journal.backupDirectory = "/levels/.ardunel-backups/sample-20261216T041429Z";
    return journal;
}

// Offsets and sizes beyond 4 GiB, names with bytes outside ASCII.
inline SaveJournal WideJournal() {
    SaveJournal journal;
    journal.moves = {{Named(LevelFileRole::Geometry, "/levels/\xc3\xa9t\xc3\xa9.grf"),
                      0x1'0000'0000ull, true, 0xFFFF'FFFF'FFFFull, -5}};
    journal.patched = {{Named(LevelFileRole::TexturePages, "/l/big-130.swp"),
                        0xFFFF'FFFF'0001ull,
                        0,
                        0x1'2345'6789'0000ull,
                        0xFFFFFFFF,
                        {{0xFFFF'FFFF'0000ull, {9}}}}};
    return journal;
}

} // namespace ardunel::test
