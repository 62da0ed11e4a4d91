#pragma once

#include "actions/save_policy.h"

#include <optional>
#include <string>

namespace ardunel {

struct AppContext;
struct LevelFiles;

// How an SWP update ended.
enum class UpdateSwpOutcome {
    LevelUnreadable,         // the level's geometry file could not be loaded
    NothingToAdd,            // every texture the level names is in its texture store
    Cancelled,               // the user did not confirm the update, or cancelled it first
    Saved,                   // the textures were added and the level verified
    Failed,                  // the texture files could not be updated; they are as they were
    OutOfTextureSpace,       // the textures did not fit; every file is as it was
    Busy,                    // another run is saving the level, or an interrupted save of it could
                             // not be finished; nothing was read or written
    TextureDirectoryMissing, // the directory of the bitmaps does not exist; nothing was read
    DryRun,        // a dry run: the textures were placed in memory and what the save would
                   // change was logged; nothing was asked or written
    StrictRefused, // a strict save after a WARNING or ERROR line: refused, nothing written
};

// What to add to a level's texture store, and how.
struct UpdateSwpRequest {
    std::string textureDirectory; // where the bitmaps are, ending in a separator
    // Resize true-colour textures whose sides are not powers of two up to a page.
    bool resizeTextures = false;
    // Asked only after problems were logged, unless answered here; No stops at the save.
    SavePolicy policy;
};

// Adds to the level's texture store every texture its geometry names but the store lacks, with
// the bitmaps of the request's texture directory. The textures are placed in memory
// and what the save would change is logged before the question. Textures already in the level
// are never replaced, and the geometry and scene files are not written.
UpdateSwpOutcome UpdateSwp(AppContext& ctx, const LevelFiles& level,
                           const UpdateSwpRequest& request);

// The Update SWP action: asks for a file in the directory of the bitmaps, then UpdateSwp.
// Nothing when the user cancelled the choice.
std::optional<UpdateSwpOutcome> UpdateSwpAction(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
