#pragma once

namespace ardunel {

struct AppContext;
struct LevelFiles;

struct VerificationSummary {
    // How many ERROR messages the run logged.
    int errorLines = 0;
};

// Checks a level for mistakes known to make the game misbehave and logs each one: its files and
// their names, the instances, the meshes and their geometry, the KScript values, the texture
// directory and the texture pages. Changes no file.
VerificationSummary VerifyLevel(AppContext& ctx, const LevelFiles& files);

} // namespace ardunel
