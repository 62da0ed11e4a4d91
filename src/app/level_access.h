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
bool LockForSave(AppContext& ctx, const LevelFiles& level, LevelLock& lock);

// Finishes or removes what an interrupted save of the level left, for an action that only reads
// the level. Does nothing while another run is saving it.
void RecoverBeforeReading(AppContext& ctx, const LevelFiles& level);

} // namespace ardunel
