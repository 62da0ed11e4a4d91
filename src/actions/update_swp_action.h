#pragma once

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

// Whether an SWP update may write the level's files.
enum class UpdateSwpSave {
    AskOnProblems, // saves, after asking the user when problems were logged
    Never,         // runs up to the save and stops there as if the user had declined it
};

// Adds to the level's texture store every texture its geometry names but the store lacks, with
// the bitmaps of `textureDirectory` (ending in a separator). The textures are placed in memory
// and what the save would change is logged before the question. Textures already in the level
// are never replaced, and the geometry and scene files are not written.
UpdateSwpOutcome UpdateSwp(AppContext& ctx, const LevelFiles& level,
                           const std::string& textureDirectory,
                           UpdateSwpSave save = UpdateSwpSave::AskOnProblems);

// The Update SWP action: asks for a file in the directory of the bitmaps, then UpdateSwp.
// Nothing when the user cancelled the choice.
std::optional<UpdateSwpOutcome> UpdateSwpAction(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
