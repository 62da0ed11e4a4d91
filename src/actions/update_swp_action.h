#pragma once

#include "actions/action_outcome.h"
#include "actions/save_policy.h"
#include "textures/colour_error.h"

#include <optional>
#include <string>

namespace ardunel {

struct AppContext;
struct LevelFiles;

// What to add to a level's texture store, and how.
struct UpdateSwpRequest {
    std::string textureDirectory; // where the bitmaps are, ending in a separator
    // Resize true-colour textures whose sides are not powers of two up to a page.
    bool resizeTextures = false;
    // When no palette is free, the most colour error a converted texture may take on.
    double maxColourError = kDefaultMaxColourError;
    // Asked only after problems were logged, unless answered here; No stops at the save.
    SavePolicy policy;
};

// Adds to the level's texture store every texture its geometry names but the store lacks, with
// the bitmaps of the request's texture directory. The textures are placed in memory
// and what the save would change is logged before the question. Textures already in the level
// are never replaced, and the geometry and scene files are not written. Unchanged when the store
// holds every texture the level names; SourceUnusable when the texture directory does not exist.
ActionOutcome UpdateSwp(AppContext& ctx, const LevelFiles& level, const UpdateSwpRequest& request);

// The Update SWP action: asks for a file in the directory of the bitmaps, then UpdateSwp.
// Nothing when the user cancelled the choice.
std::optional<ActionOutcome> UpdateSwpAction(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
