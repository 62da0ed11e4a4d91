#pragma once

#include "base/settings.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "platform/durable_files.h"

#include <string>
#include <vector>

namespace ardunel {

// The directory that holds the backups of the level.
std::string BackupRoot(const LevelFiles& level, const BackupPolicy& policy);

struct BackupOutcome {
    FileResult result;
    std::string unfinished; // where the backup is written, when it was made
    std::string directory;  // the name it is given once complete
};

// Keeps the level's files as they are now in a new directory "<level>-<UTC time>" of the backup
// root. Files that a save replaces whole are linked (they never change in place, so the link
// keeps the old bytes); the texture pages and compressed pages, which a save changes in place,
// are copied (cloned where the file system shares blocks). The directory is written under a
// hidden name; a backup that fails is removed, and one that a kill cut short is removed by
// RemoveUnfinishedBackups. The save flushes the backup's file system, then gives the backup its
// name.
BackupOutcome BackUpLevel(const LevelFiles& level, const BackupPolicy& policy,
                          const DurableFiles& files);

// The level's backups, oldest first, as directory names under the backup root.
std::vector<std::string> ListBackups(const LevelFiles& level, const BackupPolicy& policy);

// Whether the backup root holds a backup of the level that a kill cut short, and removing such
// backups.
bool HasUnfinishedBackups(const LevelFiles& level, const std::string& root);
void RemoveUnfinishedBackups(const LevelFiles& level, const std::string& root,
                             const DurableFiles& files);

// Removes the level's unfinished backups and all but the newest `policy.keep` finished ones.
void PruneBackups(const LevelFiles& level, const BackupPolicy& policy, const DurableFiles& files);

// Removes one backup directory and the files in it.
void RemoveBackup(const std::string& directory, const DurableFiles& files);

// Whether `name` is the directory name of a backup of the level: "<level>-YYYYMMDDTHHMMSSZ",
// with "-N" after it for a second backup within one second.
bool IsBackupOf(const LevelFiles& level, const std::string& name);

// Whether `name` is the hidden name a backup of the level is written under until it is complete.
bool IsUnfinishedBackupOf(const LevelFiles& level, const std::string& name);

// The names of the entries of a backup directory, sorted byte-wise.
std::vector<std::string> BackupEntries(const std::string& directory);

// Where the desktop program and the text console keep backups and how many: section "Backups",
// "Directory" (empty: beside the level) and "Kept" (5 when missing or not a number, at least 1).
BackupPolicy ReadBackupPolicy(Settings& settings);

} // namespace ardunel
