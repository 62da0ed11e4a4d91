#pragma once

#include "level/level_files.h"

#include <string>

namespace ardunel {

struct AppContext;

// What the Extract Model action keeps from one cycle to the next.
struct ExtractActionState {
    // The model name last entered; offered again in the next cycle.
    std::string modelName;
};

// Reads the level, asks for the model among its base instances and for the file to write (a
// geometry file in the start directory named after the model is offered first; .glb, .gltf and
// .obj models may be chosen), then extracts the model. Nothing is extracted when the user
// cancels either choice; a cancelled model choice logs "Load aborted.".
void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state);

} // namespace ardunel
