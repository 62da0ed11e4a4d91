#pragma once

#include "app/context.h"
#include "textures/texture_add.h"

namespace ardunel::test {

// The texture add's part of a context, as the actions hand it over.
inline TextureAddEnvironment TextureEnvironmentOf(AppContext& ctx) {
    return {ctx.report, ctx.ui, ctx.diagnostics, ctx.supportLists.ignoreTextures};
}

} // namespace ardunel::test
