#pragma once

#include "cli/command_options.h"
#include "platform/diagnostics.h"

#include <cstdio>

namespace ardunel {

// `ardunel-cli dump FILE [--json]` for geometry files: every mesh (name, geometry format,
// counts, materials, value tree) and every instance (name, mesh, placement) as read, as text
// or JSON on `out`. A file that does not load: a message naming it and the reason on `err`,
// exit code 1.
int RunDumpCommand(const DumpOptions& options, const Diagnostics& diagnostics, std::FILE* out,
                   std::FILE* err);

} // namespace ardunel
