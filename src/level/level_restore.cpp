/*
 * Turns a level's backups into lists for the user and into plans for putting one back; nothing
 * here writes a file. A name or path goes through FindBackup to a directory, PlanRestore turns
 * that directory into a LevelChange, and FindBackupDamage reads the files the plan points at. The
 * plan carries the level's own paths next to the backup's, and that pairing is how the damage
 * check tells which files would be replaced. FindBackup runs the same planning to decide whether a
 * directory belongs to the level, so both agree on what counts as a match.
 */
#include "level/level_restore.h"

#include "base/paths.h"
#include "base/strings.h"
#include "formats/container/container.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/swp_file.h"
#include "level/level_backup.h"
#include "model/scene.h"
#include "platform/file_system.h"

#include <algorithm>

namespace ardunel {

namespace {

std::string WithoutTrailingSeparators(std::string path) {
    // A path that is a single separator is the root and stays; "backups/x//" becomes "backups/x",
    // whose last part is then the backup's name.
    while (path.size() > 1 && IsPathSeparator(path.back()))
        path.pop_back();
    return path;
}

// A backup that holds at least one of the level's files belongs to the level.
bool HoldsLevelFiles(const LevelFiles& level, const std::string& directory) {
    return !PlanRestore(level, directory).restored.empty();
}

} // namespace

std::string BackupTimeOf(const LevelFiles& level, const std::string& backupName) {
    // This check has to come before the cutting: substr throws when its start lies past the end of
    // the name.
    if (!IsBackupOf(level, backupName))
        return {};
    // "YYYYMMDDTHHMMSSZ" right after "<level>-".
    const std::string stamp = backupName.substr(level.name.size() + 1, 16);
    // Positions 8 ("T") and 15 ("Z") are skipped: "20261216T043154Z" gives "2026-12-16 04:31:54
    // UTC".
    return stamp.substr(0, 4) + "-" + stamp.substr(4, 2) + "-" + stamp.substr(6, 2) + " " +
           stamp.substr(9, 2) + ":" + stamp.substr(11, 2) + ":" + stamp.substr(13, 2) + " UTC";
}

std::vector<BackupSummary> SummarizeBackups(const LevelFiles& level, const BackupPolicy& policy) {
    std::vector<BackupSummary> summaries;
    const std::string root = BackupRoot(level, policy);
    for (const std::string& name : ListBackups(level, policy)) {
        // The root and the name are joined with nothing between them, here and in FindBackup, so
        // the root has to end in a separator.
        BackupSummary summary{name, root + name, BackupTimeOf(level, name), {}};
        // A file whose size cannot be read is still listed, with 0 bytes.
        for (const std::string& file : BackupEntries(summary.directory))
            summary.files.push_back({file, FileSize(summary.directory + "/" + file).value_or(0)});
        summaries.push_back(std::move(summary));
    }
    return summaries;
}

std::string DescribeBackup(const BackupSummary& backup) {
    std::string line = backup.name + "  " + backup.time + " ";
    for (size_t i = 0; i < backup.files.size(); ++i) {
        // The line already ends in one space, so the first file stands two spaces after the time
        // and the later ones follow a comma.
        line += (i == 0 ? " " : ", ") + backup.files[i].name + " (" +
                std::to_string(backup.files[i].size) + " bytes)";
    }
    if (backup.files.empty())
        line += " (no files)";
    return line;
}

std::optional<std::string> FindBackup(const LevelFiles& level, const BackupPolicy& policy,
                                      const std::string& nameOrPath) {
    const std::vector<std::string> listed = ListBackups(level, policy);
    // A listed name is settled here: when its directory holds none of the level's files, the name
    // is not tried again as a path.
    if (std::find(listed.begin(), listed.end(), nameOrPath) != listed.end()) {
        std::string directory = BackupRoot(level, policy) + nameOrPath;
        if (HoldsLevelFiles(level, directory))
            return directory;
        return std::nullopt;
    }
    // Any other directory counts when its name and its files are those of a backup of the level.
    std::string directory = ResolvePath(WithoutTrailingSeparators(nameOrPath));
    if (!IsBackupOf(level, SplitPath(directory).second) || !HoldsLevelFiles(level, directory))
        return std::nullopt;
    return directory;
}

RestorePlan PlanRestore(const LevelFiles& level, const std::string& backupDirectory) {
    RestorePlan plan;
    std::vector<std::string> entries = BackupEntries(backupDirectory);
    // Runs parallel to entries, so what no role claims can be reported at the end.
    std::vector<bool> matched(entries.size(), false);
    for (LevelFileRole role : kLevelFileRoles) {
        const std::string& path = level.Path(role);
        if (path.empty())
            continue;
        // A backup keeps each file under its own name on disk.
        const std::string name = SplitPath(level.DiskPath(role)).second;
        // Letter case is ignored, and the first entry that fits is taken; another that differs
        // only in case ends up in unmatched.
        auto entry = std::find_if(entries.begin(), entries.end(), [&](const std::string& file) {
            return EqualsIgnoringCase(file, name);
        });
        std::string source =
            entry == entries.end() ? std::string() : backupDirectory + "/" + *entry;
        // An entry with the right name that is not a regular file, such as a directory, counts as
        // lacking. It is not marked as matched either, so it appears in unmatched as well.
        if (source.empty() || !IsRegularFile(source)) {
            plan.notInBackup.push_back(path);
            continue;
        }
        matched[static_cast<size_t>(entry - entries.begin())] = true;
        LevelFileChange change;
        change.kind = LevelFileChange::Kind::ReplaceByCopy;
        // The level's own path, not the one on disk: RestoredFrom compares against exactly this
        // string.
        change.path = path;
        change.source = source;
        plan.change.files.push_back(std::move(change));
        plan.restored.push_back(path);
    }
    for (size_t i = 0; i < entries.size(); ++i)
        if (!matched[i])
            plan.unmatched.push_back(entries[i]);
    // The game takes pages whose time differs from their compressed copy's for stale.
    bool pagesRestored =
        std::find(plan.restored.begin(), plan.restored.end(), level.swpPath) != plan.restored.end();
    // The time comes from the compressed copy the level has after the restore, whether that is the
    // backup's or its own.
    if (pagesRestored && !level.spzPath.empty()) {
        plan.change.timeFrom = level.spzPath;
        plan.change.timeTo = level.swpPath;
    }
    return plan;
}

namespace {

// The file the plan puts back in place of the level's `levelPath`, or empty when it keeps the
// level's own.
std::string RestoredFrom(const RestorePlan& plan, const std::string& levelPath) {
    // An empty level path stands for a file the level does not have and never matches.
    for (const LevelFileChange& file : plan.change.files)
        if (!levelPath.empty() && file.path == levelPath)
            return file.source;
    return {};
}

std::optional<std::string> GeometryDamage(const std::string& path, const Diagnostics& diagnostics) {
    Scene scene;
    LoadFailure failure;
    // The scene is only a place to load into and is dropped; the outcome of the load is what
    // counts.
    if (LoadSceneToRead(scene, path, diagnostics, &failure))
        return std::nullopt;
    return DescribeLoadFailure(failure);
}

// Pages shorter than the directory needs show other textures' pixels, or none, in the game.
std::optional<std::string> PagesDamage(const std::string& pagesPath, const PidDirectory& pid) {
    SwpFile pages;
    // A failed open and an unknown size both leave this empty and get the same answer.
    std::optional<uint64_t> size = pages.Open(pagesPath) ? pages.Size() : std::nullopt;
    if (!size)
        return "the file cannot be read";
    const auto past =
        std::count_if(pid.entries.begin(), pid.entries.end(),
                      [&](const PidEntry& entry) { return EntryEndsPast(entry, *size); });
    if (past == 0)
        return std::nullopt;
    return "it is " + std::to_string(*size) + " bytes long, and " + std::to_string(past) +
           " textures of the texture directory reach past its end";
}

} // namespace

std::vector<BackupDamage> FindBackupDamage(const LevelFiles& level, const RestorePlan& plan,
                                           const Diagnostics& diagnostics) {
    std::vector<BackupDamage> damage;
    if (std::string grf = RestoredFrom(plan, level.grfPath); !grf.empty()) {
        if (auto why = GeometryDamage(grf, diagnostics))
            damage.push_back({grf, *why});
    }
    // The directory the level has once the backup is back: the backup's, or its own.
    std::string pidPath = RestoredFrom(plan, level.pidPath);
    const bool pidRestored = !pidPath.empty();
    // When the plan leaves the level's directory alone, restored pages still have to fit that one.
    if (!pidRestored)
        pidPath = level.pidPath;
    PidDirectory pid;
    const bool pidRead = ReadPid(pid, pidPath);
    // Only a restored directory is reported here. If the level's own cannot be read, the pages
    // check is skipped, as there is nothing to measure them against.
    if (pidRestored && !pidRead)
        damage.push_back({pidPath, "it is not a texture directory, or ends before the entries "
                                   "and palettes it announces"});
    const std::string swp = RestoredFrom(plan, level.swpPath);
    const std::string pagesPath = swp.empty() ? level.swpPath : swp;
    // Either half of the pair can break the fit, so restoring one is enough to check both. With
    // only the directory restored, the level's own pages are measured, and theirs is the path
    // reported.
    if (pidRead && (pidRestored || !swp.empty()) && !pagesPath.empty()) {
        if (auto why = PagesDamage(pagesPath, pid))
            damage.push_back({pagesPath, *why});
    }
    if (std::string spz = RestoredFrom(plan, level.spzPath); !spz.empty()) {
        if (!ReadSpzSwpLength(spz))
            damage.push_back({spz, "it is shorter than the 4 bytes that record the length of "
                                   "the texture pages"});
    }
    return damage;
}

} // namespace ardunel
