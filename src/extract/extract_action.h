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

// Asks for the model's name and for the file to write (a geometry file in the start directory
// named after the model is offered first; .glb, .gltf and .obj models may be chosen), then
// extracts the model. Nothing is extracted when the user cancels the file choice.
void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state);

} // namespace ardunel
