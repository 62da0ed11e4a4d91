#pragma once

#include "actions/context.h"
#include "extract/extract_model.h"
#include "textures/texture_add.h"

namespace ardunel {

// The parts of the program-wide context that a subsystem works with, as the actions hand them
// over.

inline TextureAddEnvironment TextureEnvironmentOf(AppContext& ctx) {
    return {ctx.report, ctx.ui, ctx.diagnostics, ctx.supportLists.ignoreTextures,
            ctx.resizeTextures};
}

inline ExtractEnvironment ExtractEnvironmentOf(AppContext& ctx) {
    return {ctx.report, ctx.ui, ctx.diagnostics, ctx.dryRun};
}

} // namespace ardunel
