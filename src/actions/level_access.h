#pragma once

#include "level/level_files.h"
#include "level/level_save.h"

namespace ardunel {

struct AppContext;

// Takes the level's lock for an action that may save it, then finishes or removes what an
// interrupted save left. False, with an ERROR line, when another run holds the lock or an
// interrupted save cannot be finished: the action then reads and writes nothing. A dry run
// finishes and removes nothing; it stops, with an ERROR line, at a save that committed but did
// not finish.
bool LockForSave(AppContext& ctx, const LevelFiles& level, LevelLock& lock, bool dryRun);

// LockForSave for a restore: an interrupted save that cannot be finished does not stop it, as
// the restore puts the backup's files in place of what that save left. `unfinishedSave` is set
// then, with a WARNING; the restore calls DiscardInterruptedSave before it saves.
bool LockForRestore(AppContext& ctx, const LevelFiles& level, LevelLock& lock,
                    bool& unfinishedSave);

// Finishes or removes what an interrupted save of the level left, for an action that only reads
// the level. Does nothing while another run is saving it.
void RecoverBeforeReading(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
