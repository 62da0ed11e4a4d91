#pragma once

#include "actions/action_outcome.h"
#include "actions/save_policy.h"

#include <cstddef>
#include <optional>
#include <string>

namespace ardunel {

struct AppContext;
struct LevelFiles;

// Logs the level's backups (under the context's backup policy), oldest first, one line each
// with the backup's name, time and files, or one line saying there are none. Returns how many.
size_t LogBackups(AppContext& ctx, const LevelFiles& level);

// Puts the level's files back as the backup `backup` (a name from the list or a backup's path)
// holds them, after asking. It is one save of the level: all of the files or none, and the
// files as they are now are backed up first when the policy keeps backups. A level file the
// backup lacks is left as it is. `answer` answers the question whether to restore. Saved when
// the backup's files are the level's files now; SourceUnusable when the backup does not exist,
// is not one of this level, or a file of it does not read as a level file.
ActionOutcome RestoreBackup(AppContext& ctx, const LevelFiles& level, const std::string& backup,
                            Answer answer = Answer::Ask);

// The Restore Backup action: lists the level's backups, asks for any file of the one to put
// back, then RestoreBackup. Nothing when the level has no backups or the user cancelled the
// choice.
std::optional<ActionOutcome> RestoreBackupAction(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
