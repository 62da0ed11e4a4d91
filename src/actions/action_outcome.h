#pragma once

namespace ardunel {

// How an action that may save the level ended: import, Update SWP and restore alike. The front
// ends map it to exit codes and to the summary's words.
enum class ActionOutcome {
    Saved,             // the level was saved (and, unless restored, verified)
    Unchanged,         // there was nothing to add or replace, so nothing was saved
    DryRun,            // a dry run: everything up to the save ran and what it would change was
                       // logged; nothing was asked or written
    StrictRefused,     // a strict save after a WARNING or ERROR line: refused, nothing written
    Declined,          // the user did not confirm the save; nothing was written
    Cancelled,         // the user cancelled the action before the save began; nothing written
    Busy,              // another run is saving the level, or an interrupted save of it could not
                       // be finished; nothing was read or written
    SourceUnusable,    // what the action was to take in (the model files, the texture directory,
                       // the backup) is missing, empty or damaged; nothing was written
    LevelUnreadable,   // the level's geometry file could not be loaded; nothing was written
    OutOfTextureSpace, // the textures did not fit; every level file is as it was
    CheckFailed,       // the new level would not read back or could not be written (a name too
                       // long, a file that is read-only); nothing was written
    SaveFailed,        // the save failed; every level file is as it was or, when the save could
                       // not finish, is finished by the next run
};

} // namespace ardunel
