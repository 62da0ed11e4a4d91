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

// Asks for the model's name and extracts it into the start directory.
void ExtractModelAction(AppContext& ctx, const LevelFiles& level, ExtractActionState& state);

} // namespace ardunel
