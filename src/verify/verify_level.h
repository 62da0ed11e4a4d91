#pragma once

#include "verify/level_figures.h"

namespace ardunel {

class Diagnostics;
class Reporter;
struct LevelFiles;
struct SupportLists;

struct VerificationSummary {
    // How many ERROR messages the run logged.
    int errorLines = 0;
    // The level as the run read it.
    LevelFigures figures;
};

// Checks a level for mistakes known to make the game misbehave and logs each one: its files and
// their names, the instances, the meshes and their geometry, the KScript values, the texture
// directory and the texture pages, with the known values and ignored textures of `lists`.
// Each mistake is a finding of `report`, with the level file it is in. Changes no file.
VerificationSummary VerifyLevel(const LevelFiles& files, const SupportLists& lists,
                                Reporter& report, const Diagnostics& diagnostics);

} // namespace ardunel
