#pragma once

#include "cli/command_options.h"

#include <array>
#include <optional>
#include <string>

namespace ardunel {

// ardunel-cli import LEVEL.scn MODEL_FILE [--dir] [--replace-meshes] [--replace-instances]
//   [--use-stored-scale] [--save-scale] [--offset X,Y,Z] [--scale F]
//   [--replace-textures yes|no] [--yes | --no]
int RunImportCommand(const CommonOptions& common, const ImportCommandOptions& options);

// "X,Y,Z" as three numbers; nothing unless the text is exactly three numbers.
std::optional<std::array<float, 3>> ParseOffset(const std::string& text);

} // namespace ardunel
