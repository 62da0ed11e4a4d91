#include "level/level_backup.h"

#include "base/paths.h"
#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>

namespace ardunel {

namespace {

constexpr const char* kDefaultBackupFolder = ".ardunel-backups";
constexpr int kMaxBackupNumber = 1'000'000;
constexpr const char* kBackupSection = "Backups";
constexpr const char* kBackupDirectoryKey = "Directory";
constexpr const char* kBackupsKeptKey = "Kept";
// A backup is written under a hidden name and given its own once it is complete, so that one a
// kill cut short is never taken for the level as it was.
constexpr std::string_view kUnfinishedEnding = ".ardunel-new";

std::string WithSeparator(std::string directory) {
    if (!directory.empty() && directory.back() != '/')
        directory += '/';
    return directory;
}

FileResult MakeDirectoryIfMissing(const std::string& path) {
    int error = MakeDirectory(path);
    return error == 0 || error == EEXIST ? FileResult{} : FileResult{error, path};
}

// The length of "<level>-YYYYMMDDTHHMMSSZ", the part of a backup's name before its number.
size_t StampedLength(const LevelFiles& level) {
    return level.name.size() + 1 + 16;
}

// The number of a backup within its second: 1 for the first, N for one named "...Z-N".
int BackupNumber(const LevelFiles& level, const std::string& name) {
    int number = 1;
    const size_t stampEnd = StampedLength(level);
    if (name.size() > stampEnd + 1)
        std::from_chars(name.data() + stampEnd + 1, name.data() + name.size(), number);
    // A number made by hand may be anything; the program's own stay small.
    return std::clamp(number, 1, kMaxBackupNumber);
}

// The name of a new backup that no backup has yet, and the directory it is written in until it
// is complete, made.
struct NewBackup {
    std::string directory;
    std::string unfinished;
};

// Numbered after every backup of the same second: a lower free number (left by pruning) would
// make the new backup look older than those.
std::optional<NewBackup> NewBackupDirectory(const std::string& root, const LevelFiles& level,
                                            FileResult& failure) {
    const std::string name = level.name + "-" + UtcTimeStamp();
    int first = 1;
    for (const std::string& entry : DirectoryEntries(root))
        if (IsBackupOf(level, entry) && entry.compare(0, name.size(), name) == 0)
            first = std::max(first, BackupNumber(level, entry) + 1);
    for (int n = first; n < first + 100; ++n) {
        std::string numbered = n == 1 ? name : name + "-" + std::to_string(n);
        if (PathExists(root + numbered))
            continue;
        std::string unfinished = root + "." + numbered + std::string(kUnfinishedEnding);
        int error = MakeDirectory(unfinished);
        if (error == 0)
            return NewBackup{root + numbered, unfinished};
        if (error != EEXIST) {
            failure = FileResult{error, unfinished};
            return std::nullopt;
        }
    }
    failure = FileResult{EEXIST, root + name};
    return std::nullopt;
}

// The texture pages are written in place: their backup must be a copy, as a hard link would
// change with them.
bool ChangedInPlace(LevelFileRole role) {
    return role == LevelFileRole::TexturePages || role == LevelFileRole::Compressed;
}

} // namespace

std::string BackupRoot(const LevelFiles& level, const BackupPolicy& policy) {
    if (!policy.directory.empty())
        return WithSeparator(ResolvePath(policy.directory));
    return level.DiskDirectory() + kDefaultBackupFolder + "/";
}

BackupOutcome BackUpLevel(const LevelFiles& level, const BackupPolicy& policy,
                          const DurableFiles& files) {
    BackupOutcome outcome;
    const std::string root = BackupRoot(level, policy);
    if (FileResult made = MakeDirectoryIfMissing(root.substr(0, root.size() - 1)); !made.Ok()) {
        outcome.result = made;
        return outcome;
    }
    auto backup = NewBackupDirectory(root, level, outcome.result);
    if (!backup)
        return outcome;
    auto fail = [&](const FileResult& result, const std::string& directory) {
        RemoveBackup(directory, files);
        outcome.result = result;
        return outcome;
    };
    for (LevelFileRole role : ExistingLevelFiles(level)) {
        const std::string path = level.DiskPath(role);
        std::string source = LinkTarget(path);
        std::string copy = backup->unfinished + "/" + SplitPath(path).second;
        FileResult kept =
            ChangedInPlace(role) ? files.CopyFile(source, copy) : files.LinkOrCopy(source, copy);
        if (!kept.Ok())
            return fail(kept, backup->unfinished);
    }
    outcome.unfinished = backup->unfinished;
    outcome.directory = backup->directory;
    return outcome;
}

// ".<backup name>.ardunel-new"; the time in the name keeps apart levels whose names begin
// alike ("a" and "a-b").
bool IsUnfinishedBackupOf(const LevelFiles& level, const std::string& name) {
    if (!name.starts_with('.') || !name.ends_with(kUnfinishedEnding))
        return false;
    return IsBackupOf(level, name.substr(1, name.size() - 1 - kUnfinishedEnding.size()));
}

bool HasUnfinishedBackups(const LevelFiles& level, const std::string& root) {
    std::vector<std::string> names = DirectoryEntries(root);
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return IsUnfinishedBackupOf(level, name); });
}

void RemoveUnfinishedBackups(const LevelFiles& level, const std::string& root,
                             const DurableFiles& files) {
    for (const std::string& name : DirectoryEntries(root))
        if (IsUnfinishedBackupOf(level, name))
            RemoveBackup(root + name, files);
}

std::vector<std::string> ListBackups(const LevelFiles& level, const BackupPolicy& policy) {
    std::vector<std::string> backups;
    for (const std::string& name : DirectoryEntries(BackupRoot(level, policy)))
        if (IsBackupOf(level, name))
            backups.push_back(name);
    // By time, then by the number within that second: byte order would put "-10" before "-2".
    auto order = [&level](const std::string& name) {
        return std::make_pair(name.substr(0, StampedLength(level)), BackupNumber(level, name));
    };
    std::stable_sort(
        backups.begin(), backups.end(),
        [&](const std::string& a, const std::string& b) { return order(a) < order(b); });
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
    for (const std::string& name : DirectoryEntries(directory))
        files.Remove(directory + "/" + name);
    RemoveEmptyDirectory(directory);
}

bool IsBackupOf(const LevelFiles& level, const std::string& name) {
    const std::string prefix = level.name + "-";
    if (name.size() < prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    std::string stamp = name.substr(prefix.size(), 16);
    auto digits = [](auto begin, auto end) {
        return std::all_of(begin, end, [](char c) { return c >= '0' && c <= '9'; });
    };
    if (stamp[8] != 'T' || stamp[15] != 'Z' || !digits(stamp.begin(), stamp.begin() + 8) ||
        !digits(stamp.begin() + 9, stamp.begin() + 15))
        return false;
    std::string rest = name.substr(prefix.size() + 16);
    return rest.empty() ||
           (rest.size() > 1 && rest[0] == '-' && digits(rest.begin() + 1, rest.end()));
}

std::vector<std::string> BackupEntries(const std::string& directory) {
    return DirectoryEntries(directory);
}

BackupPolicy ReadBackupPolicy(Settings& settings) {
    BackupPolicy policy; // keeps its default count when the setting is missing or no number
    policy.directory = settings.ReadSettingString(kBackupSection, kBackupDirectoryKey, "");
    // Read as an integer, as the other numbers of the file are: leading digits count.
    std::string kept = settings.ReadSettingString(kBackupSection, kBackupsKeptKey, "");
    size_t start = kept.find_first_not_of(" \t");
    int number = 0;
    if (start != std::string::npos &&
        std::from_chars(kept.data() + start, kept.data() + kept.size(), number).ec == std::errc())
        policy.keep = std::max(number, 1);
    return policy;
}

} // namespace ardunel
