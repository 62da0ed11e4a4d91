#pragma once

#include "cli/command_options.h"

namespace ardunel {

// ardunel-cli extract LEVEL.scn MODEL_NAME [-o OUT.grf] [--force]
int RunExtractCommand(const CommonOptions& common, const ExtractOptions& options);

} // namespace ardunel
