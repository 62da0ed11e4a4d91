#include "level/level_backup.h"

#include "base/paths.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {

namespace {

constexpr const char* kDefaultBackupFolder = ".ardunel-backups";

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

// A backup directory that does not exist yet.
std::optional<std::string> NewBackupDirectory(const std::string& root, const std::string& level,
                                              FileResult& failure) {
    std::string base = root + level + "-" + UtcTimeStamp();
    for (int n = 1; n < 100; ++n) {
        std::string path = n == 1 ? base : base + "-" + std::to_string(n);
        if (mkdir(path.c_str(), 0755) == 0)
            return path;
        if (errno != EEXIST) {
            failure = FileResult{errno, path};
            return std::nullopt;
        }
    }
    failure = FileResult{EEXIST, base};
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
    auto directory = NewBackupDirectory(root, level.name, outcome.result);
    if (!directory)
        return outcome;
    for (const std::string& path : ExistingLevelFiles(level)) {
        std::string source = LinkTarget(ResolvePath(path));
        std::string copy = *directory + "/" + SplitPath(ResolvePath(path)).second;
        FileResult kept = ChangedInPlace(level, path) ? files.CopyFile(source, copy)
                                                      : files.LinkOrCopy(source, copy);
        if (!kept.Ok()) {
            RemoveBackup(*directory, files);
            outcome.result = kept;
            return outcome;
        }
    }
    if (FileResult synced = files.SyncDirectoryOf(*directory + "/x"); !synced.Ok()) {
        RemoveBackup(*directory, files);
        outcome.result = synced;
        return outcome;
    }
    outcome.directory = *directory;
    return outcome;
}

std::vector<std::string> ListBackups(const LevelFiles& level, const BackupPolicy& policy) {
    std::vector<std::string> backups;
    for (const std::string& name : EntriesOf(BackupRoot(level, policy)))
        if (IsBackupName(level.name, name))
            backups.push_back(name);
    return backups;
}

void PruneBackups(const LevelFiles& level, const BackupPolicy& policy, const DurableFiles& files) {
    std::vector<std::string> backups = ListBackups(level, policy);
    size_t keep = static_cast<size_t>(std::max(policy.keep, 1));
    const std::string root = BackupRoot(level, policy);
    for (size_t i = 0; i + keep < backups.size(); ++i)
        RemoveBackup(root + backups[i], files);
}

void RemoveBackup(const std::string& directory, const DurableFiles& files) {
    for (const std::string& name : EntriesOf(directory))
        files.Remove(directory + "/" + name);
    rmdir(directory.c_str());
}

} // namespace ardunel
