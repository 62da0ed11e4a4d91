#pragma once

#include "base/report.h"
#include "level/level_change.h"
#include "level/level_files.h"
#include "platform/action_progress.h"
#include "platform/durable_files.h"

#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// Where a save keeps the level's files as they were before it.
struct BackupPolicy {
    bool enabled = true;
    std::string directory; // empty: ".ardunel-backups" in the scene file's directory
    int keep = 5;          // the newest this many backups of a level are kept
};

struct LevelSaveSetup {
    BackupPolicy backup;
    FileStepWatcher* watcher = nullptr; // sees every step that reaches the disk
    // Told when the save begins and ends, so that a cancel request waits for its end.
    ActionProgress* progress = nullptr;
};

// A file of the level that a save left to another owner than it had, as far as this process
// could not keep who owned it.
struct OwnershipChange {
    std::string path;
    std::string before; // "user alice and group staff"
    std::string after;
};

struct LevelSaveResult {
    enum class Status {
        Saved,
        // A file or directory cannot be written; nothing was touched.
        Refused,
        // A step failed before the save committed; every file is as it was.
        Failed,
        // The save committed but could not finish; the next run that opens the level finishes
        // it. Until then the level's files may not match each other.
        Unfinished,
    };

    Status status = Status::Saved;
    std::string problem;   // what went wrong, a sentence without full stop for the user
    std::string backupDir; // where the files as they were went; empty when no backup was made
    std::vector<OwnershipChange> ownershipChanges; // of a save that was made

    bool Saved() const { return status == Status::Saved; }
};

// Changes the level's files as `change` says, all of them or none: each new file is written
// complete beside the one it replaces and a journal of the save is written, then the files
// changed in place gain their new ends, the journal is committed, and only then are the files
// replaced and the old bytes changed. A kill or a power cut at any point leaves what
// RecoverInterruptedSave makes into the files as they were (before the commit) or the new files
// (after it).
// Symbolic links are written through, and replaced files keep their owner, group and mode.
// Ctrl-C and SIGTERM wait until the save has ended. The caller holds the level's lock.
LevelSaveResult SaveLevelChange(const LevelFiles& level, const LevelChange& change,
                                const LevelSaveSetup& setup);

// Logs the ERROR line for a save that did not happen or did not finish, saying what the files
// are now.
void ReportSaveFailure(Reporter& report, const LevelSaveResult& result);

struct RecoveryResult {
    enum class Status { NothingToDo, Finished, Discarded, Failed };
    Status status = Status::NothingToDo;
    std::string problem; // for Failed: what could not be done
};

// The advisory lock that keeps two runs from changing one level at once.
// Every run that may write the level takes it, whichever user runs it; one that cannot take it
// must not write.
class LevelLock {
public:
    enum class Outcome { Locked, Busy, Failed };
    Outcome Lock(const LevelFiles& level);
    // For Failed: the lock file's path and the cause, "\"/x/.be.ardunel-lock\": Permission
    // denied".
    const std::string& Problem() const { return problem_; }
    // RecoverInterruptedSave for a level whose lock this object holds.
    RecoveryResult Recover(const LevelFiles& level, FileStepWatcher* watcher = nullptr);

private:
    FileLock lock_;
    std::string problem_;
};

// Whether a save of `change` could write every file it must, or why not: checked before the
// user is asked, so that nothing is asked that cannot be done.
std::optional<std::string> WhyLevelCannotBeSaved(const LevelFiles& level,
                                                 const LevelChange& change);

// What an interrupted save of the level left behind, found without changing anything.
enum class InterruptedSave {
    None,
    Uncommitted, // new files of a save that never committed; the level's files are as they were
    Unsettled,   // a save yet to be finished or undone: the files may be neither old nor new
};
InterruptedSave FindInterruptedSave(const LevelFiles& level);

// Finishes a save of the level that committed but was interrupted, and undoes one that never
// committed (cutting back the files it grew, removing what it left, the lock file of a run that
// was killed included),
// so that the level's files are one set again. Runs under the level's lock; when another run
// holds it, nothing is done.
RecoveryResult RecoverInterruptedSave(const LevelFiles& level, FileStepWatcher* watcher = nullptr);

// Removes the journal and the new files of an interrupted save without finishing it, for a
// restore that puts a backup's files in their place when the save cannot be finished. The
// caller holds the level's lock.
void DiscardInterruptedSave(const LevelFiles& level, FileStepWatcher* watcher = nullptr);

// The level's files that exist, by their roles: scene, geometry, texture directory, texture
// pages, compressed pages.
std::vector<LevelFileRole> ExistingLevelFiles(const LevelFiles& level);

// Where a save leaves its journal, and the file whose lock guards the level.
std::string SaveJournalPath(const LevelFiles& level);
std::string LevelLockPath(const LevelFiles& level);
// The new file that a save writes beside `target` (a file with its links followed).
std::string NewFilePathFor(const std::string& target);

} // namespace ardunel
