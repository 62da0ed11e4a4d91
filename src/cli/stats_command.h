#pragma once

#include "cli/command_options.h"

#include <string>

namespace ardunel {

struct StatsOptions {
    std::string scenePath;
    bool json = false;
};

// ardunel-cli stats LEVEL.scn [--json]: the level's counts (meshes, instances, faces, materials,
// textures with their sizes and mip levels, palettes of 98, texture space, value groups by class)
// as text or JSON on standard output.
int RunStatsCommand(const CommonOptions& common, const StatsOptions& options);

} // namespace ardunel
