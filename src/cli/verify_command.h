#pragma once

#include "cli/command_options.h"

namespace ardunel {

// ardunel-cli verify: locates the level without writing, verifies it with the message log on
// standard output. The exit code is 1 when an ERROR line was logged, 4 when the level was refused
// (a file missing or read-only), else 0.
int RunVerifyCommand(const CommonOptions& common, const VerifyOptions& options);

} // namespace ardunel
