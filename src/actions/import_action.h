#pragma once

#include "actions/action_outcome.h"
#include "actions/save_policy.h"
#include "import/import_options.h"
#include "textures/texture_add.h"

#include <optional>
#include <string>

namespace ardunel {

struct AppContext;
struct LevelFiles;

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
// or a strict save follows a WARNING or ERROR line. Unchanged when the models added or replaced
// nothing; SourceUnusable when the model file or directory is missing or none of its files
// loaded or held objects. With `wholeDirectory`, `modelPath` names the
// directory itself or any file in it.
ActionOutcome RunImport(AppContext& ctx, const LevelFiles& level, const ImportRequest& request);

// The Import Model and Import Directory actions: asks for the model file and the import options,
// then RunImport. Nothing when the user cancelled a choice.
std::optional<ActionOutcome> ImportAction(AppContext& ctx, const LevelFiles& level,
                                          bool wholeDirectory);

} // namespace ardunel
