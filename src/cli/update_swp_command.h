#pragma once

#include "cli/command_options.h"

namespace ardunel {

// ardunel-cli update-swp LEVEL.scn TEXTURE_DIR [--yes | --no]
int RunUpdateSwpCommand(const CommonOptions& common, const UpdateSwpOptions& options);

} // namespace ardunel
