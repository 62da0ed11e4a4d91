#pragma once

#include "level/save_journal.h"
#include "platform/durable_files.h"

#include <optional>
#include <string>

namespace ardunel {

// The steps a save journal describes, taken by the save that wrote it and by the next run when
// that save was interrupted.

// The new file that replaces the move's target once the save is committed.
std::string NewFileOf(const SaveJournal::Move& move);

// Why the files are not those the interrupted save left, or nothing when they are: a file changed
// in place that is shorter than before the save and, for a save to be finished, a new file or a
// target of another size or time than the journal recorded. Such files were changed,
// copied or replaced since, and neither finishing nor undoing the save is safe.
std::optional<std::string> FilesDifferFromJournal(const SaveJournal& journal, bool toFinish);

// The file systems the journal's files are on, for the flushes of the steps below.
FileResult OpenFileSystemsOf(const SaveJournal& journal, const std::string& journalPath,
                             FileSystems& systems);

// Whether every file changed in place holds, at its end, the bytes the save wrote there before
// it committed. A journal that took its name but whose files did not reach the disk (a power cut
// during the flush that follows the rename) is not committed, and is undone.
bool GrowthIsOnDisk(const SaveJournal& journal);

// Finishes a committed save: gives the backup its name, writes within the files changed in
// place, moves every new file over its target, sets the time, flushes, then removes the journal.
// Each step may have been taken before, by a run that was interrupted.
FileResult FinishSave(const SaveJournal& journal, const std::string& journalPath,
                      const DurableFiles& files, const FileSystems& systems);

// Undoes a save that did not commit: the files changed in place are cut back to their old size
// and given their old time, the new files and the backup are removed, and that is flushed. The
// journal itself is left to the caller, to remove once this succeeded.
FileResult UndoSave(const SaveJournal& journal, const DurableFiles& files,
                    const FileSystems& systems);

} // namespace ardunel
