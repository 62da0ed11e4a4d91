#pragma once

#include "cli/command_options.h"

namespace ardunel {

// `ardunel-cli dump MODEL.3ds|MODEL.tpm [--json]`: what an import would gather from a model file
// and its companion files (meshes after conversion, instances with their placement, values) and
// every message the loaders log. The import preview a level maker runs before touching a level.
int RunModelDump(const CommonOptions& common, const DumpOptions& options);

// True for the file endings RunModelDump reads.
bool IsModelDumpFile(const std::string& path);

} // namespace ardunel
