#pragma once

#include "cli/command_options.h"

namespace ardunel {

// ardunel-cli restore LEVEL.scn [--list | BACKUP] [--backup-dir DIR] [--no-backup] [--yes | --no]
int RunRestoreCommand(const CommonOptions& common, const RestoreOptions& options);

} // namespace ardunel
