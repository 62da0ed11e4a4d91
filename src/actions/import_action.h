#pragma once

#include "actions/save_policy.h"
#include "import/import_options.h"
#include "textures/texture_add.h"

#include <optional>
#include <string>

namespace ardunel {

struct AppContext;
struct LevelFiles;

// How one import run ended.
enum class ImportOutcome {
    LevelUnreadable,   // the level's geometry file could not be loaded; nothing was imported
    Unchanged,         // nothing was added or replaced, so nothing was saved
    SaveDeclined,      // the user did not confirm the save; no file was written
    Saved,             // the level was saved and verified
    SaveFailed,        // the save failed; every level file is as it was (or, when the save
                       // could not finish, is finished by the next run), not verified
    OutOfTextureSpace, // the textures did not fit; every level file is as it was
    CheckFailed,       // the new level would not read back (a name too long, a number that is
                       // not finite, a path the scene file cannot store) or a file it needs
                       // cannot be written; nothing was written
    Busy,              // another run is saving the level, or an interrupted save of it could
                       // not be finished; nothing was read or written
    NothingToImport,   // the model file does not exist or is a directory, the directory holds
                       // no model files, or none of them loaded; nothing was written
    DryRun,            // a dry run: everything up to the save ran and what it would change was
                       // logged; nothing was asked or written
    StrictRefused,     // a strict save after a WARNING or ERROR line: refused, nothing written
    Cancelled,         // the user cancelled the action before the save began; nothing written
};

// What to import: one model file, or every model file of its directory, and how.
struct ImportRequest {
    std::string modelPath;
    bool wholeDirectory = false;
    // What to do with textures the level already holds.
    ReplaceMode replaceTextures = ReplaceMode::Ask;
    ImportOptions options;
    SavePolicy policy;
};

// Loads the level, gathers the model files, merges them into the level with the request's options,
// queues their textures, checks the new level in memory, logs what the save would change, asks
// whether to save and saves the textures, the geometry file and the scene file, then verifies the
// saved level. Nothing is written when the user declines, the check fails, the run is a dry run
// or a strict save follows a WARNING or ERROR line. With `wholeDirectory`, `modelPath` names the
// directory itself or any file in it.
ImportOutcome RunImport(AppContext& ctx, const LevelFiles& level, const ImportRequest& request);

// The Import Model and Import Directory actions: asks for the model file and the import options,
// then RunImport. Nothing when the user cancelled a choice.
std::optional<ImportOutcome> ImportAction(AppContext& ctx, const LevelFiles& level,
                                          bool wholeDirectory);

} // namespace ardunel
