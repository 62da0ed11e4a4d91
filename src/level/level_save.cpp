#include "level/level_save.h"

#include "base/paths.h"
#include "level/level_backup.h"
#include "level/save_journal.h"
#include "level/save_journal_steps.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>

namespace ardunel {

namespace {

constexpr const char* kNewFileEnding = ".ardunel-new";

// One file of the change with the file it ends up in.
struct PlannedFile {
    const LevelFileChange* change;
    JournalFile file;    // the level's file, as the journal names it
    std::string target;  // the file itself, its links followed
    std::string newPath; // where a replacement is written first
};

std::string Absolute(const std::string& path) {
    if (path.empty() || path.front() == '/')
        return path;
    return CurrentDirectory() + "/" + path;
}

// The level's file of that role as it is now, as a journal names it.
JournalFile JournalFileOf(const LevelFiles& level, LevelFileRole role) {
    JournalFile file{role, Absolute(level.DiskPath(role)), ""};
    if (IsSymbolicLink(file.path))
        file.linkTarget = LinkTarget(file.path);
    return file;
}

// Which of the level's files `path` names: the level's own path of it, as the actions give it,
// or another path to the same file.
std::optional<JournalFile> LevelFileAt(const LevelFiles& level, const std::string& path) {
    for (LevelFileRole role : kLevelFileRoles) {
        if (!path.empty() && level.Path(role) == path)
            return JournalFileOf(level, role);
    }
    const std::string wanted = Absolute(ResolvePath(path));
    for (LevelFileRole role : kLevelFileRoles) {
        if (!level.Path(role).empty() && Absolute(level.DiskPath(role)) == wanted)
            return JournalFileOf(level, role);
    }
    return std::nullopt;
}

struct Planned {
    std::vector<PlannedFile> files;
    std::optional<std::string> foreign; // a file of the change that is none of the level's
};

Planned Plan(const LevelFiles& level, const LevelChange& change) {
    Planned plan;
    for (const LevelFileChange& fileChange : change.files) {
        std::optional<JournalFile> file = LevelFileAt(level, fileChange.path);
        if (!file) {
            plan.foreign = "\"" + fileChange.path + "\" is none of the level's files";
            continue;
        }
        std::string target = file->Target();
        std::string newPath = NewFilePathFor(target);
        plan.files.push_back(
            {&fileChange, std::move(*file), std::move(target), std::move(newPath)});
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
    if (auto problem = directoryProblem(ParentDirectory(journalPath)))
        return problem;
    for (const PlannedFile& file : plan) {
        if (Replaces(file)) {
            if (auto problem = directoryProblem(ParentDirectory(file.target)))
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

// What a file changed in place holds before and after the save. Writes within its old size wait
// in the journal for the commit; the bytes it gains at its end are written before.
SaveJournal::Patched PatchedFor(const PlannedFile& file) {
    const LevelFileChange& change = *file.change;
    SaveJournal::Patched patched;
    patched.file = file.file;
    patched.oldSize = FileSize(file.target).value_or(0);
    patched.oldTime = GetLastWriteTime(file.target).value_or(0);
    patched.newSize = std::max(patched.oldSize, change.minimumSize);
    for (const FilePatch& patch : change.patches) {
        patched.newSize = std::max<uint64_t>(patched.newSize, patch.offset + patch.bytes.size());
        if (patch.offset >= patched.oldSize)
            continue;
        const auto within = static_cast<ptrdiff_t>(
            std::min<uint64_t>(patch.bytes.size(), patched.oldSize - patch.offset));
        patched.patches.push_back(
            {patch.offset,
             std::vector<uint8_t>(patch.bytes.begin(), patch.bytes.begin() + within)});
    }
    patched.grownSum = GrowthChecksum(change.patches, patched.oldSize, patched.newSize);
    return patched;
}

// A replaced file: the size of the new file, and the old file's size and time, so that
// recovery can tell the files this save left from files changed since.
SaveJournal::Move MoveFor(const PlannedFile& file) {
    const LevelFileChange& change = *file.change;
    SaveJournal::Move move;
    move.file = file.file;
    move.newSize = change.kind == LevelFileChange::Kind::ReplaceByCopy
                       ? FileSize(LinkTarget(ResolvePath(change.source))).value_or(0)
                       : change.bytes.size();
    move.targetExisted = PathExists(file.target);
    move.oldSize = FileSize(file.target).value_or(0);
    move.oldTime = GetLastWriteTime(file.target).value_or(0);
    return move;
}

SaveJournal JournalFor(const LevelFiles& level, const std::vector<PlannedFile>& plan,
                       const LevelChange& change, const BackupOutcome& backup) {
    SaveJournal journal;
    for (const PlannedFile& file : plan) {
        if (Replaces(file))
            journal.moves.push_back(MoveFor(file));
        else
            journal.patched.push_back(PatchedFor(file));
    }
    if (!change.timeFrom.empty() && !change.timeTo.empty()) {
        std::optional<JournalFile> from = LevelFileAt(level, change.timeFrom);
        std::optional<JournalFile> to = LevelFileAt(level, change.timeTo);
        if (from && to) {
            journal.timeFrom = std::move(*from);
            journal.timeTo = std::move(*to);
        }
    }
    journal.backupUnfinished = Absolute(backup.unfinished);
    journal.backupDirectory = Absolute(backup.directory);
    return journal;
}

// Writes what the files changed in place gain at their ends: zeros up to their new size, then
// the parts of the writes that lie there. Nothing the old files held changes.
FileResult Grow(const std::vector<PlannedFile>& plan, const SaveJournal& journal,
                const DurableFiles& files) {
    size_t next = 0;
    for (const PlannedFile& file : plan) {
        if (Replaces(file))
            continue;
        const SaveJournal::Patched& patched = journal.patched[next++];
        if (patched.newSize == patched.oldSize)
            continue;
        if (FileResult grown = files.Extend(file.target, patched.newSize); !grown.Ok())
            return grown;
        for (const FilePatch& patch : file.change->patches) {
            if (patch.offset + patch.bytes.size() <= patched.oldSize)
                continue;
            const uint64_t start = std::max(patch.offset, patched.oldSize);
            auto bytes = std::span(patch.bytes).subspan(start - patch.offset);
            if (FileResult written = files.WriteAt(file.target, start, bytes); !written.Ok())
                return written;
        }
    }
    return {};
}

// Writes every replacement file complete beside its target.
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

// The directory the journal lies in, the one its paths are stored relative to.
std::string JournalFolder(const std::string& journalPath) {
    return Absolute(ParentDirectory(journalPath));
}

// Writes the journal under a name of its own: it takes its real name once it and every file
// it names are on the disk.
FileResult WriteJournal(const SaveJournal& journal, const std::string& journalPath,
                        const DurableFiles& files) {
    const std::string written = journalPath + kNewFileEnding;
    files.Remove(written);
    FileResult result =
        files.CreateFile(written, EncodeSaveJournal(journal, JournalFolder(journalPath)), "");
    if (!result.Ok())
        files.Remove(written);
    return result;
}

// From this rename on, once it is flushed, the save is committed.
FileResult CommitJournal(const std::string& journalPath, const DurableFiles& files) {
    return files.Rename(journalPath + kNewFileEnding, journalPath);
}

LevelSaveResult Result(LevelSaveResult::Status status, std::string problem,
                       std::string backupDir = {}) {
    return LevelSaveResult{status, std::move(problem), std::move(backupDir)};
}

} // namespace

std::string SaveJournalPath(const LevelFiles& level) {
    return level.DiskDirectory() + "." + level.name + ".ardunel-journal";
}

std::string LevelLockPath(const LevelFiles& level) {
    return level.DiskDirectory() + "." + level.name + ".ardunel-lock";
}

std::string NewFilePathFor(const std::string& target) {
    auto [directory, name] = SplitPath(target);
    return directory + "." + name + kNewFileEnding;
}

std::vector<LevelFileRole> ExistingLevelFiles(const LevelFiles& level) {
    std::vector<LevelFileRole> roles;
    for (LevelFileRole role : kLevelFileRoles)
        if (!level.Path(role).empty() && PathExists(level.DiskPath(role)))
            roles.push_back(role);
    return roles;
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

std::vector<std::optional<FileOwner>> OwnersOf(const std::vector<PlannedFile>& plan) {
    std::vector<std::optional<FileOwner>> owners;
    for (const PlannedFile& file : plan)
        owners.push_back(OwnerOf(file.target));
    return owners;
}

// The replaced files whose owner or group this process could not keep: only the super-user
// may give a file away, and only a member of a group may give a file to it.
std::vector<OwnershipChange>
OwnershipChangesOf(const std::vector<PlannedFile>& plan,
                   const std::vector<std::optional<FileOwner>>& owners) {
    std::vector<OwnershipChange> changes;
    for (size_t i = 0; i < plan.size(); ++i) {
        const std::optional<FileOwner> now = OwnerOf(plan[i].target);
        if (owners[i] && now && *owners[i] != *now)
            changes.push_back({plan[i].file.path, DescribeOwner(*owners[i]), DescribeOwner(*now)});
    }
    return changes;
}

// Tells the running action's progress that a save is under way for as long as it runs: a cancel
// request then waits for the save's end.
class MarkedSave {
public:
    explicit MarkedSave(ActionProgress* progress) : progress_(progress) {
        if (progress_ != nullptr)
            progress_->BeginSave();
    }
    ~MarkedSave() {
        if (progress_ != nullptr)
            progress_->EndSave();
    }
    MarkedSave(const MarkedSave&) = delete;
    MarkedSave& operator=(const MarkedSave&) = delete;

private:
    ActionProgress* progress_;
};

} // namespace

LevelSaveResult SaveLevelChange(const LevelFiles& level, const LevelChange& change,
                                const LevelSaveSetup& setup) {
    using Status = LevelSaveResult::Status;
    const MarkedSave marked(setup.progress);
    const DurableFiles files(setup.watcher);
    const Planned planned = Plan(level, change);
    if (planned.foreign)
        return Result(Status::Refused, *planned.foreign);
    const std::vector<PlannedFile>& plan = planned.files;
    const std::string journalPath = SaveJournalPath(level);
    if (auto problem = WhyUnwritable(plan, journalPath))
        return Result(Status::Refused, *problem);

    DeferredStopSignals deferred;
    const std::vector<std::optional<FileOwner>> owners = OwnersOf(plan);
    FileSystems systems;
    if (FileResult opened = OpenFileSystemsOf(plan, journalPath, level, setup, systems);
        !opened.Ok())
        return Result(Status::Failed, "writing failed: " + opened.Describe());
    // Three flushes, each of every file system the save writes to. The first takes the
    // backup, the new files and the journal (under its unfinished name) to the disk: from then
    // on the next run can undo the save. Then the files changed in place gain their new ends,
    // the backup and the journal take their names, and the second flush commits. Only then are
    // the old bytes changed; the third flush comes before the journal is removed.
    BackupOutcome backup;
    if (setup.backup.enabled) {
        backup = BackUpLevel(level, setup.backup, files);
        if (!backup.result.Ok())
            return Result(Status::Failed,
                          "the backup could not be made: " + backup.result.Describe());
    }
    const SaveJournal journal = JournalFor(level, plan, change, backup);
    const std::string unfinishedJournal = journalPath + kNewFileEnding;
    auto undo = [&](const FileResult& result, const char* what = "writing failed: ") {
        RemoveNewFiles(plan, files);
        // Without a journal the next run could not undo what is left, so it stays until the
        // undoing is on the disk.
        if (UndoSave(journal, files, systems).Ok())
            files.Remove(unfinishedJournal);
        return Result(Status::Failed, what + result.Describe());
    };
    if (FileResult prepared = Prepare(plan, files); !prepared.Ok())
        return undo(prepared);
    if (FileResult written = WriteJournal(journal, journalPath, files); !written.Ok())
        return undo(written);
    if (FileResult flushed = files.Flush(systems); !flushed.Ok())
        return undo(flushed);
    if (FileResult grown = Grow(plan, journal, files); !grown.Ok())
        return undo(grown);
    if (!backup.directory.empty()) {
        if (FileResult named = files.Rename(backup.unfinished, backup.directory); !named.Ok())
            return undo(named, "the backup could not be made: ");
    }
    if (FileResult committed = CommitJournal(journalPath, files); !committed.Ok())
        return undo(committed);
    if (FileResult flushed = files.Flush(systems); !flushed.Ok()) {
        // Whether the commit reached the disk is unknown; nothing old has changed yet, so the
        // save is taken back.
        if (files.Rename(journalPath, unfinishedJournal).Ok())
            return undo(flushed);
        return Result(Status::Unfinished, "the save could not be finished: " + flushed.Describe(),
                      backup.directory);
    }
    if (FileResult finished = FinishSave(journal, journalPath, files, systems); !finished.Ok())
        return Result(Status::Unfinished, "the save could not be finished: " + finished.Describe(),
                      backup.directory);
    if (!backup.directory.empty())
        PruneBackups(level, setup.backup, files);
    LevelSaveResult saved = Result(Status::Saved, "", backup.directory);
    saved.ownershipChanges = OwnershipChangesOf(plan, owners);
    return saved;
}

std::optional<std::string> WhyLevelCannotBeSaved(const LevelFiles& level,
                                                 const LevelChange& change) {
    const Planned planned = Plan(level, change);
    if (planned.foreign)
        return planned.foreign;
    return WhyUnwritable(planned.files, SaveJournalPath(level));
}

void ReportSaveFailure(Reporter& report, const LevelSaveResult& result) {
    using Status = LevelSaveResult::Status;
    switch (result.status) {
    case Status::Saved:
        return;
    case Status::Refused:
        report.Problem(ProblemCode::LevelSaveRefused,
                       "ERROR: The level cannot be saved: %s. Nothing was saved.\n",
                       result.problem.c_str());
        return;
    case Status::Failed:
        report.Problem(ProblemCode::LevelSaveFailed,
                       "ERROR: The level was not saved: %s. Every file of the level is as it "
                       "was.\n",
                       result.problem.c_str());
        return;
    case Status::Unfinished:
        report.Problem(ProblemCode::LevelSaveUnfinished,
                       "ERROR: The save was committed but %s. The next run of the program on this "
                       "level finishes it.\n",
                       result.problem.c_str());
        return;
    }
}

LevelLock::Outcome LevelLock::Lock(const LevelFiles& level) {
    problem_.clear();
    switch (lock_.TryLock(LevelLockPath(level))) {
    case FileLock::Outcome::Locked:
        return Outcome::Locked;
    case FileLock::Outcome::Busy:
        return Outcome::Busy;
    case FileLock::Outcome::Failed:
        break;
    }
    problem_ =
        FileResult{lock_.Error() != 0 ? lock_.Error() : EIO, LevelLockPath(level)}.Describe();
    return Outcome::Failed;
}

namespace {

std::vector<std::string> LeftoversOf(const LevelFiles& level) {
    std::vector<std::string> leftovers = {SaveJournalPath(level) + kNewFileEnding};
    for (LevelFileRole role : kLevelFileRoles)
        if (!level.Path(role).empty() && PathExists(level.DiskPath(role)))
            leftovers.push_back(NewFilePathFor(JournalFileOf(level, role).Target()));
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

std::optional<SaveJournal> ReadJournal(const std::string& path) {
    auto bytes = ReadWholeFile(path);
    return bytes ? DecodeSaveJournal(*bytes, JournalFolder(path)) : std::nullopt;
}

// Why a file the journal names is not the level's file of its role as the level is found now:
// another path, or a link that leads elsewhere than when the save began.
std::optional<std::string> WhyNotTheLevelsFile(const JournalFile& file, const LevelFiles& level) {
    if (file.Empty())
        return std::nullopt;
    if (level.Path(file.role).empty())
        return "it names \"" + file.path + "\", a file the level does not have";
    const JournalFile now = JournalFileOf(level, file.role);
    if (now.path != file.path)
        return "it names \"" + file.path + "\", which is not the level's file \"" + now.path + "\"";
    if (now.linkTarget != file.linkTarget)
        return "\"" + file.path + "\" led to \"" + file.Target() + "\" when the save began and " +
               "leads to \"" + now.Target() + "\" now";
    return std::nullopt;
}

// Why the journal is not one this level's save wrote, or nothing when every file it names is
// one of the level's own, reached from the level's folder as it is now. Recovery acts on
// nothing else: a journal that came with a level from elsewhere must not make this run rename
// or cut files at the paths it names.
std::optional<std::string> WhyJournalIsForeign(const SaveJournal& journal,
                                               const LevelFiles& level) {
    std::vector<const JournalFile*> named = {&journal.timeFrom, &journal.timeTo};
    for (const SaveJournal::Move& move : journal.moves)
        named.push_back(&move.file);
    for (const SaveJournal::Patched& file : journal.patched)
        named.push_back(&file.file);
    for (const JournalFile* file : named)
        if (auto why = WhyNotTheLevelsFile(*file, level))
            return why;
    if (!journal.backupDirectory.empty() &&
        !IsBackupOf(level, SplitPath(journal.backupDirectory).second))
        return "it names \"" + journal.backupDirectory + "\", which is no backup of the level";
    if (!journal.backupUnfinished.empty() &&
        !IsUnfinishedBackupOf(level, SplitPath(journal.backupUnfinished).second))
        return "it names \"" + journal.backupUnfinished + "\", which is no backup of the level";
    return std::nullopt;
}

// Why the journal cannot be followed on the level's files as they are now.
std::optional<std::string> WhyJournalDoesNotFit(const SaveJournal& journal,
                                                const std::string& journalPath,
                                                const LevelFiles& level, bool toFinish) {
    std::optional<std::string> why = WhyJournalIsForeign(journal, level);
    if (!why)
        why = FilesDifferFromJournal(journal, toFinish);
    if (!why)
        return std::nullopt;
    return "the journal \"" + journalPath + "\" of an interrupted save does not fit the level's " +
           "files (" + *why + ")";
}

// The journal of a save that did not commit but may have changed files already (their ends
// grown), when there is one.
std::optional<SaveJournal> UncommittedJournal(const LevelFiles& level) {
    const std::string path = SaveJournalPath(level) + kNewFileEnding;
    // One that does not read whole was cut short before its flush, and nothing was changed
    // after it.
    return PathExists(path) ? ReadJournal(path) : std::nullopt;
}

bool ChangedAnything(const SaveJournal& journal) {
    return std::any_of(journal.patched.begin(), journal.patched.end(),
                       [](const SaveJournal::Patched& file) {
                           return FileSize(file.file.Target()).value_or(0) != file.oldSize;
                       });
}

RecoveryResult::Status Undo(const SaveJournal& journal, const std::string& journalPath,
                            const DurableFiles& files, std::string& problem) {
    FileSystems systems;
    FileResult undone = OpenFileSystemsOf(journal, journalPath, systems);
    if (undone.Ok())
        undone = UndoSave(journal, files, systems);
    if (!undone.Ok()) {
        problem = undone.Describe();
        return RecoveryResult::Status::Failed;
    }
    return RecoveryResult::Status::Discarded;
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
        auto journal = ReadJournal(journalPath);
        // A journal takes its name only once it is on the disk whole, so one that does not
        // read was damaged afterwards: the save may be half done, and only the user can choose
        // a backup.
        if (!journal)
            return {RecoveryResult::Status::Failed,
                    "the journal \"" + journalPath + "\" of an interrupted save is damaged"};
        const bool toFinish = GrowthIsOnDisk(*journal);
        if (auto why = WhyJournalDoesNotFit(*journal, journalPath, level, toFinish))
            return {RecoveryResult::Status::Failed, *why};
        if (!toFinish) {
            result.status = Undo(*journal, journalPath, files, result.problem);
            if (result.status == RecoveryResult::Status::Failed)
                return result;
            files.Remove(journalPath);
        } else {
            FileSystems systems;
            FileResult finished = OpenFileSystemsOf(*journal, journalPath, systems);
            if (finished.Ok())
                finished = FinishSave(*journal, journalPath, files, systems);
            if (!finished.Ok())
                return {RecoveryResult::Status::Failed, finished.Describe()};
            result.status = RecoveryResult::Status::Finished;
        }
    } else if (auto journal = UncommittedJournal(level)) {
        if (auto why = WhyJournalDoesNotFit(*journal, journalPath + kNewFileEnding, level, false))
            return {RecoveryResult::Status::Failed, *why};
        result.status = Undo(*journal, journalPath, files, result.problem);
        if (result.status == RecoveryResult::Status::Failed)
            return result;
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
        return InterruptedSave::Unsettled;
    // Files whose ends an uncommitted save grew are neither old nor new until the next run
    // cuts them back.
    if (auto journal = UncommittedJournal(level); journal && ChangedAnything(*journal))
        return InterruptedSave::Unsettled;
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
