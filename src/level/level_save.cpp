#include "level/level_save.h"

#include "base/paths.h"
#include "level/level_backup.h"
#include "level/save_journal.h"
#include "platform/file_system.h"

#include <algorithm>

namespace ardunel {

namespace {

constexpr const char* kNewFileEnding = ".ardunel-new";

// One file of the change with the file it ends up in.
struct PlannedFile {
    const LevelFileChange* change;
    std::string target;  // the file itself, its links followed
    std::string newPath; // where a replacement is written first
};

std::string DirectoryPart(const std::string& path) {
    auto cut = path.rfind('/');
    if (cut == std::string::npos)
        return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

std::string FileNamePart(const std::string& path) {
    auto cut = path.rfind('/');
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::vector<PlannedFile> Plan(const LevelChange& change) {
    std::vector<PlannedFile> plan;
    for (const LevelFileChange& file : change.files) {
        std::string target = LinkTarget(ResolvePath(file.path));
        plan.push_back({&file, target, NewFilePathFor(target)});
    }
    return plan;
}

bool Replaces(const PlannedFile& file) {
    return file.change->kind != LevelFileChange::Kind::Patch;
}

// Why the save cannot write what it must, or nothing when it can.
std::optional<std::string> WhyUnwritable(const std::vector<PlannedFile>& plan,
                                         const std::string& journalPath) {
    auto directoryProblem = [](const std::string& directory) -> std::optional<std::string> {
        if (WritableByThisProcess(directory))
            return std::nullopt;
        if (!PathExists(directory))
            return "the directory \"" + directory + "\" does not exist";
        return "the directory \"" + directory + "\" cannot be written (read-only for this user)";
    };
    if (auto problem = directoryProblem(DirectoryPart(journalPath)))
        return problem;
    for (const PlannedFile& file : plan) {
        if (Replaces(file)) {
            if (auto problem = directoryProblem(DirectoryPart(file.target)))
                return problem;
        }
        if (PathExists(file.target) && !IsRegularFile(file.target))
            return "the file \"" + file.target + "\" is not a regular file";
        if (PathExists(file.target) && !WritableByThisProcess(file.target))
            return "the file \"" + file.target + "\" is read-only";
        if (!Replaces(file) && !PathExists(file.target))
            return "the file \"" + file.target + "\" does not exist";
    }
    return std::nullopt;
}

SaveJournal JournalFor(const std::vector<PlannedFile>& plan, const LevelChange& change) {
    SaveJournal journal;
    for (const PlannedFile& file : plan) {
        if (Replaces(file))
            journal.moves.push_back({file.newPath, file.target});
        else
            journal.patched.push_back(
                {file.target, file.change->minimumSize, file.change->patches});
    }
    if (!change.timeFrom.empty() && !change.timeTo.empty()) {
        journal.timeFrom = LinkTarget(ResolvePath(change.timeFrom));
        journal.timeTo = LinkTarget(ResolvePath(change.timeTo));
    }
    return journal;
}

// Sets aside the room a file changed in place grows into. Writes within the file need no new
// room.
FileResult ReserveGrowth(const PlannedFile& file, const DurableFiles& files) {
    const LevelFileChange& change = *file.change;
    uint64_t end = change.minimumSize;
    for (const FilePatch& patch : change.patches)
        end = std::max<uint64_t>(end, patch.offset + patch.bytes.size());
    uint64_t size = FileSize(file.target).value_or(0);
    return end > size ? files.Reserve(file.target, size, end - size) : FileResult{};
}

// Writes every replacement file complete and sets aside the room the in-place writes need.
FileResult Prepare(const std::vector<PlannedFile>& plan, const DurableFiles& files) {
    for (const PlannedFile& file : plan) {
        const LevelFileChange& change = *file.change;
        FileResult result;
        // What an earlier run left under this name never committed: the caller holds the lock
        // and recovery has run.
        if (Replaces(file))
            files.Remove(file.newPath);
        switch (change.kind) {
        case LevelFileChange::Kind::Replace:
            result = files.CreateFile(file.newPath, change.bytes, file.target);
            break;
        case LevelFileChange::Kind::ReplaceByCopy:
            result =
                files.CopyFile(LinkTarget(ResolvePath(change.source)), file.newPath, file.target);
            break;
        case LevelFileChange::Kind::Patch:
            result = ReserveGrowth(file, files);
            break;
        }
        if (!result.Ok())
            return result;
    }
    return {};
}

void RemoveNewFiles(const std::vector<PlannedFile>& plan, const DurableFiles& files) {
    for (const PlannedFile& file : plan)
        if (Replaces(file))
            files.Remove(file.newPath);
}

// Writes the journal under a name of its own: it takes its real name once it and every file
// it names are on the disk.
FileResult WriteJournal(const SaveJournal& journal, const std::string& journalPath,
                        const DurableFiles& files) {
    const std::string written = journalPath + kNewFileEnding;
    files.Remove(written);
    FileResult result = files.CreateFile(written, EncodeSaveJournal(journal), "");
    if (!result.Ok())
        files.Remove(written);
    return result;
}

// From this rename on, the save is committed.
FileResult CommitJournal(const std::string& journalPath, const DurableFiles& files) {
    const std::string written = journalPath + kNewFileEnding;
    if (FileResult named = files.Rename(written, journalPath); !named.Ok()) {
        files.Remove(written);
        return named;
    }
    return files.SyncDirectoryOf(journalPath);
}

FileResult ApplyPatches(const SaveJournal::Patched& file, const DurableFiles& files) {
    if (file.minimumSize > 0) {
        if (FileResult grown = files.Extend(file.path, file.minimumSize); !grown.Ok())
            return grown;
    }
    for (const FilePatch& patch : file.patches) {
        if (FileResult written = files.WriteAt(file.path, patch.offset, patch.bytes); !written.Ok())
            return written;
    }
    return {};
}

// Takes every step of a committed journal, flushes them, then removes the journal. Each step
// may have been taken before (by a run that was interrupted), so a new file that is gone was
// already moved.
FileResult ApplyJournal(const SaveJournal& journal, const std::string& journalPath,
                        const DurableFiles& files, const FileSystems& systems) {
    for (const SaveJournal::Patched& file : journal.patched) {
        if (FileResult applied = ApplyPatches(file, files); !applied.Ok())
            return applied;
    }
    for (const SaveJournal::Move& move : journal.moves) {
        if (!PathExists(move.from))
            continue;
        if (FileResult moved = files.Rename(move.from, move.to); !moved.Ok())
            return moved;
    }
    if (!journal.timeFrom.empty()) {
        if (auto time = GetLastWriteTime(journal.timeFrom)) {
            if (FileResult set = files.SetLastWriteTime(journal.timeTo, *time); !set.Ok())
                return set;
        }
    }
    if (FileResult flushed = files.Flush(systems); !flushed.Ok())
        return flushed;
    // The removal is not flushed: should it be lost, the journal is taken again, which changes
    // nothing, and the next save flushes this directory before it commits anything.
    return files.Remove(journalPath);
}

// The file systems a committed journal changes.
FileResult OpenFileSystemsOf(const SaveJournal& journal, const std::string& journalPath,
                             FileSystems& systems) {
    std::vector<std::string> paths = {journalPath, journal.timeTo};
    for (const SaveJournal::Move& move : journal.moves)
        paths.push_back(move.to);
    for (const SaveJournal::Patched& file : journal.patched)
        paths.push_back(file.path);
    for (const std::string& path : paths) {
        if (path.empty())
            continue;
        if (FileResult opened = systems.Add(path); !opened.Ok())
            return opened;
    }
    return {};
}

LevelSaveResult Result(LevelSaveResult::Status status, std::string problem,
                       std::string backupDir = {}) {
    return LevelSaveResult{status, std::move(problem), std::move(backupDir)};
}

std::string LevelDirectoryOf(const LevelFiles& level) {
    std::string scn = ResolvePath(level.scnPath);
    auto cut = scn.rfind('/');
    return cut == std::string::npos ? "" : scn.substr(0, cut + 1);
}

} // namespace

std::string SaveJournalPath(const LevelFiles& level) {
    return LevelDirectoryOf(level) + "." + level.name + ".ardunel-journal";
}

std::string LevelLockPath(const LevelFiles& level) {
    return LevelDirectoryOf(level) + "." + level.name + ".ardunel-lock";
}

std::string NewFilePathFor(const std::string& target) {
    std::string directory = DirectoryPart(target);
    return (directory == "/" ? "" : directory) + "/." + FileNamePart(target) + kNewFileEnding;
}

std::vector<std::string> ExistingLevelFiles(const LevelFiles& level) {
    std::vector<std::string> paths;
    for (const std::string* path :
         {&level.scnPath, &level.grfPath, &level.pidPath, &level.swpPath, &level.spzPath})
        if (!path->empty() && PathExists(*path))
            paths.push_back(*path);
    return paths;
}

namespace {

// The file systems a save writes to: the level's, those its files are linked into, and the
// backup's.
FileResult OpenFileSystemsOf(const std::vector<PlannedFile>& plan, const std::string& journalPath,
                             const LevelFiles& level, const LevelSaveSetup& setup,
                             FileSystems& systems) {
    std::vector<std::string> paths = {journalPath};
    for (const PlannedFile& file : plan)
        paths.push_back(file.target);
    if (setup.backup.enabled)
        paths.push_back(BackupRoot(level, setup.backup));
    for (const std::string& path : paths) {
        if (FileResult opened = systems.Add(path); !opened.Ok())
            return opened;
    }
    return {};
}

} // namespace

LevelSaveResult SaveLevelChange(const LevelFiles& level, const LevelChange& change,
                                const LevelSaveSetup& setup) {
    using Status = LevelSaveResult::Status;
    const DurableFiles files(setup.watcher);
    const std::vector<PlannedFile> plan = Plan(change);
    const std::string journalPath = SaveJournalPath(level);
    if (auto problem = WhyUnwritable(plan, journalPath))
        return Result(Status::Refused, *problem);

    DeferredStopSignals deferred;
    FileSystems systems;
    if (FileResult opened = OpenFileSystemsOf(plan, journalPath, level, setup, systems);
        !opened.Ok())
        return Result(Status::Failed, "writing failed: " + opened.Describe());
    // Everything the commit relies on is written first and flushed once: the backup, the new
    // files, the room for the pages and the journal. Only then do the backup and the journal
    // take their names, each flushed before the level changes.
    BackupOutcome backup;
    if (setup.backup.enabled) {
        backup = BackUpLevel(level, setup.backup, files);
        if (!backup.result.Ok())
            return Result(Status::Failed,
                          "the backup could not be made: " + backup.result.Describe());
    }
    auto failBeforeCommit = [&](const FileResult& result, const char* what = "writing failed: ") {
        RemoveNewFiles(plan, files);
        files.Remove(journalPath + kNewFileEnding);
        if (!backup.directory.empty()) {
            RemoveBackup(backup.unfinished, files);
            RemoveBackup(backup.directory, files);
        }
        return Result(Status::Failed, what + result.Describe());
    };
    const SaveJournal journal = JournalFor(plan, change);
    if (FileResult prepared = Prepare(plan, files); !prepared.Ok())
        return failBeforeCommit(prepared);
    if (FileResult written = WriteJournal(journal, journalPath, files); !written.Ok())
        return failBeforeCommit(written);
    if (FileResult flushed = files.Flush(systems); !flushed.Ok())
        return failBeforeCommit(flushed);
    if (!backup.directory.empty()) {
        if (FileResult finished = FinishBackup(backup, files); !finished.Ok())
            return failBeforeCommit(finished, "the backup could not be made: ");
    }
    if (FileResult committed = CommitJournal(journalPath, files); !committed.Ok()) {
        // A journal that is in place but whose directory could not be flushed still commits
        // the save; only a failure before its rename leaves the level as it was.
        if (!PathExists(journalPath))
            return failBeforeCommit(committed);
    }
    if (FileResult applied = ApplyJournal(journal, journalPath, files, systems); !applied.Ok())
        return Result(Status::Unfinished, "the save could not be finished: " + applied.Describe(),
                      backup.directory);
    if (!backup.directory.empty())
        PruneBackups(level, setup.backup, files);
    return Result(Status::Saved, "", backup.directory);
}

std::optional<std::string> WhyLevelCannotBeSaved(const LevelFiles& level,
                                                 const LevelChange& change) {
    return WhyUnwritable(Plan(change), SaveJournalPath(level));
}

void ReportSaveFailure(Reporter& report, const LevelSaveResult& result) {
    using Status = LevelSaveResult::Status;
    switch (result.status) {
    case Status::Saved:
        return;
    case Status::Refused:
        report.Problem(Severity::Error,
                       "ERROR: The level cannot be saved: %s. Nothing was saved.\n",
                       result.problem.c_str());
        return;
    case Status::Failed:
        report.Problem(Severity::Error,
                       "ERROR: The level was not saved: %s. Every file of the level is as it "
                       "was.\n",
                       result.problem.c_str());
        return;
    case Status::Unfinished:
        report.Problem(Severity::Error,
                       "ERROR: The save was committed but %s. The next run of the program on this "
                       "level finishes it.\n",
                       result.problem.c_str());
        return;
    }
}

LevelLock::Outcome LevelLock::Lock(const LevelFiles& level) {
    switch (lock_.TryLock(LevelLockPath(level))) {
    case FileLock::Outcome::Locked:
        return Outcome::Locked;
    case FileLock::Outcome::Busy:
        return Outcome::Busy;
    case FileLock::Outcome::Failed:
        break;
    }
    return Outcome::Failed;
}

namespace {

std::vector<std::string> LeftoversOf(const LevelFiles& level) {
    std::vector<std::string> leftovers = {SaveJournalPath(level) + kNewFileEnding};
    for (const std::string& path : ExistingLevelFiles(level))
        leftovers.push_back(NewFilePathFor(LinkTarget(ResolvePath(path))));
    return leftovers;
}

// Where the save's own backups go unless the user chose another place; recovery does not know
// of another.
std::string DefaultBackupRoot(const LevelFiles& level) {
    return BackupRoot(level, BackupPolicy{});
}

bool NothingToRecover(const LevelFiles& level) {
    std::vector<std::string> leftovers = LeftoversOf(level);
    return !PathExists(SaveJournalPath(level)) &&
           std::none_of(leftovers.begin(), leftovers.end(),
                        [](const std::string& path) { return PathExists(path); }) &&
           !HasUnfinishedBackups(level, DefaultBackupRoot(level));
}

// Recovery under a lock the caller holds.
RecoveryResult Recover(const LevelFiles& level, FileStepWatcher* watcher) {
    if (NothingToRecover(level))
        return {};
    const std::string journalPath = SaveJournalPath(level);
    const DurableFiles files(watcher);
    DeferredStopSignals deferred;
    RecoveryResult result{RecoveryResult::Status::Discarded, ""};
    if (PathExists(journalPath)) {
        auto bytes = ReadWholeFile(journalPath);
        auto journal = bytes ? DecodeSaveJournal(*bytes) : std::nullopt;
        // A journal is only given its name once it is complete, so one that does not decode was
        // damaged afterwards: the save may be half done, and only the user can choose a backup.
        if (!journal)
            return {RecoveryResult::Status::Failed,
                    "the journal \"" + journalPath + "\" of an interrupted save is damaged"};
        FileSystems systems;
        FileResult applied = OpenFileSystemsOf(*journal, journalPath, systems);
        if (applied.Ok())
            applied = ApplyJournal(*journal, journalPath, files, systems);
        if (!applied.Ok())
            return {RecoveryResult::Status::Failed, applied.Describe()};
        result.status = RecoveryResult::Status::Finished;
    }
    for (const std::string& path : LeftoversOf(level))
        files.Remove(path);
    RemoveUnfinishedBackups(level, DefaultBackupRoot(level), files);
    return result;
}

} // namespace

void DiscardInterruptedSave(const LevelFiles& level, FileStepWatcher* watcher) {
    const DurableFiles files(watcher);
    DeferredStopSignals deferred;
    // The journal first: new files without a journal are removed by the next run.
    files.Remove(SaveJournalPath(level));
    for (const std::string& path : LeftoversOf(level))
        files.Remove(path);
    files.SyncDirectoryOf(SaveJournalPath(level));
}

RecoveryResult LevelLock::Recover(const LevelFiles& level, FileStepWatcher* watcher) {
    return ardunel::Recover(level, watcher);
}

InterruptedSave FindInterruptedSave(const LevelFiles& level) {
    if (PathExists(SaveJournalPath(level)))
        return InterruptedSave::Committed;
    return NothingToRecover(level) ? InterruptedSave::None : InterruptedSave::Uncommitted;
}

RecoveryResult RecoverInterruptedSave(const LevelFiles& level, FileStepWatcher* watcher) {
    // A lock file without a holder is left by a run that was killed: taking the lock and giving
    // it back removes it.
    if (NothingToRecover(level) && !PathExists(LevelLockPath(level)))
        return {};
    FileLock lock;
    if (lock.TryLock(LevelLockPath(level)) != FileLock::Outcome::Locked)
        return {};
    return Recover(level, watcher);
}

} // namespace ardunel
