#pragma once

#include "actions/context.h"
#include "extract/extract_model.h"
#include "textures/texture_add.h"

namespace ardunel {

// The parts of the program-wide context that a subsystem works with, as the actions hand them
// over.

inline TextureAddEnvironment TextureEnvironmentOf(AppContext& ctx, bool resizeTextures = false,
                                                  double maxColourError = kDefaultMaxColourError) {
    TextureAddEnvironment env{ctx.report, ctx.ui, ctx.diagnostics, ctx.supportLists.ignoreTextures,
                              resizeTextures};
    env.maxColourError = maxColourError;
    return env;
}

inline ExtractEnvironment ExtractEnvironmentOf(AppContext& ctx, bool dryRun = false) {
    return {ctx.report, ctx.ui, ctx.diagnostics, dryRun};
}

} // namespace ardunel
