#pragma once

#include "cli/command_options.h"

#include <cstdio>

namespace ardunel {

// `ardunel-cli dump LEVEL-130.pid [--json]`: the texture directory as the program reads it, with
// its header fields, palettes, entries and packing record. The exit code: 0, or 1 when the file
// cannot be read as a texture directory.
int RunPidDump(const DumpOptions& options, std::FILE* out, std::FILE* err);

} // namespace ardunel
