#pragma once

#include "cli/command_options.h"
#include "platform/diagnostics.h"

#include <cstdio>

namespace ardunel {

// `ardunel-cli resave IN.grf OUT.grf`: loads a geometry file and writes it back, as an import
// would save the level. Exit code 1, with a message on `err`, when either step fails.
int RunResaveCommand(const ResaveOptions& options, const Diagnostics& diagnostics, std::FILE* err);

} // namespace ardunel
