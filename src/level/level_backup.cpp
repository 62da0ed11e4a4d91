#include "level/level_backup.h"

#include "base/paths.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {

namespace {

constexpr const char* kDefaultBackupFolder = ".ardunel-backups";
// A backup is written under a hidden name and given its own once it is complete, so that one a
// kill cut short is never taken for the level as it was.
constexpr std::string_view kUnfinishedEnding = ".ardunel-new";

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

std::vector<std::string> EntriesOf(const std::string& directory) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string WithSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    return directory;
}

// "<level>-YYYYMMDDTHHMMSSZ", with "-N" after it for a second backup within one second.
bool IsBackupName(const std::string& level, const std::string& name) {
    const std::string prefix = level + "-";
    if (name.size() < prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string stamp = name.substr(prefix.size(), 16);
    return stamp[8] == 'T' && stamp[15] == 'Z' &&
           std::all_of(stamp.begin(), stamp.begin() + 8, ::isdigit) &&
           std::all_of(stamp.begin() + 9, stamp.begin() + 15, ::isdigit);
}

FileResult MakeDirectory(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
        return FileResult{errno, path};
    return {};
}

// ".<backup name>.ardunel-new"; the time in the name keeps apart levels whose names begin
// alike ("a" and "a-b").
bool IsUnfinishedBackupOf(const std::string& level, const std::string& name) {
    if (!name.starts_with('.') || !name.ends_with(kUnfinishedEnding))
        return false;
    return IsBackupName(level, name.substr(1, name.size() - 1 - kUnfinishedEnding.size()));
}

// The name of a new backup that no backup has yet, and the directory it is written in until it
// is complete, made.
struct NewBackup {
    std::string directory;
    std::string unfinished;
};

std::optional<NewBackup> NewBackupDirectory(const std::string& root, const std::string& level,
                                            FileResult& failure) {
    const std::string base = level + "-" + UtcTimeStamp();
    for (int n = 1; n < 100; ++n) {
        std::string name = n == 1 ? base : base + "-" + std::to_string(n);
        if (PathExists(root + name))
            continue;
        std::string unfinished = root + "." + name + std::string(kUnfinishedEnding);
        if (mkdir(unfinished.c_str(), 0755) == 0)
            return NewBackup{root + name, unfinished};
        if (errno != EEXIST) {
            failure = FileResult{errno, unfinished};
            return std::nullopt;
        }
    }
    failure = FileResult{EEXIST, root + base};
    return std::nullopt;
}

bool ChangedInPlace(const LevelFiles& level, const std::string& path) {
    return path == level.swpPath || path == level.spzPath;
}

} // namespace

std::string BackupRoot(const LevelFiles& level, const BackupPolicy& policy) {
    if (!policy.directory.empty())
        return WithSeparator(ResolvePath(policy.directory));
    std::string scn = ResolvePath(level.scnPath);
    auto cut = scn.rfind('/');
    std::string directory = cut == std::string::npos ? "" : scn.substr(0, cut + 1);
    return directory + kDefaultBackupFolder + "/";
}

BackupOutcome BackUpLevel(const LevelFiles& level, const BackupPolicy& policy,
                          const DurableFiles& files) {
    BackupOutcome outcome;
    const std::string root = BackupRoot(level, policy);
    if (FileResult made = MakeDirectory(root.substr(0, root.size() - 1)); !made.Ok()) {
        outcome.result = made;
        return outcome;
    }
    auto backup = NewBackupDirectory(root, level.name, outcome.result);
    if (!backup)
        return outcome;
    auto fail = [&](const FileResult& result, const std::string& directory) {
        RemoveBackup(directory, files);
        outcome.result = result;
        return outcome;
    };
    for (const std::string& path : ExistingLevelFiles(level)) {
        std::string source = LinkTarget(ResolvePath(path));
        std::string copy = backup->unfinished + "/" + SplitPath(ResolvePath(path)).second;
        FileResult kept = ChangedInPlace(level, path) ? files.CopyFile(source, copy)
                                                      : files.LinkOrCopy(source, copy);
        if (!kept.Ok())
            return fail(kept, backup->unfinished);
    }
    if (FileResult synced = files.SyncDirectoryOf(backup->unfinished + "/x"); !synced.Ok())
        return fail(synced, backup->unfinished);
    if (FileResult named = files.Rename(backup->unfinished, backup->directory); !named.Ok())
        return fail(named, backup->unfinished);
    if (FileResult synced = files.SyncDirectoryOf(backup->directory); !synced.Ok())
        return fail(synced, backup->directory);
    outcome.directory = backup->directory;
    return outcome;
}

bool HasUnfinishedBackups(const LevelFiles& level, const std::string& root) {
    std::vector<std::string> names = EntriesOf(root);
    return std::any_of(names.begin(), names.end(), [&](const std::string& name) {
        return IsUnfinishedBackupOf(level.name, name);
    });
}

void RemoveUnfinishedBackups(const LevelFiles& level, const std::string& root,
                             const DurableFiles& files) {
    for (const std::string& name : EntriesOf(root))
        if (IsUnfinishedBackupOf(level.name, name))
            RemoveBackup(root + name, files);
}

std::vector<std::string> ListBackups(const LevelFiles& level, const BackupPolicy& policy) {
    std::vector<std::string> backups;
    for (const std::string& name : EntriesOf(BackupRoot(level, policy)))
        if (IsBackupName(level.name, name))
            backups.push_back(name);
    return backups;
}

void PruneBackups(const LevelFiles& level, const BackupPolicy& policy, const DurableFiles& files) {
    const std::string root = BackupRoot(level, policy);
    RemoveUnfinishedBackups(level, root, files);
    std::vector<std::string> backups = ListBackups(level, policy);
    size_t keep = static_cast<size_t>(std::max(policy.keep, 1));
    for (size_t i = 0; i + keep < backups.size(); ++i)
        RemoveBackup(root + backups[i], files);
}

void RemoveBackup(const std::string& directory, const DurableFiles& files) {
    for (const std::string& name : EntriesOf(directory))
        files.Remove(directory + "/" + name);
    rmdir(directory.c_str());
}

} // namespace ardunel
