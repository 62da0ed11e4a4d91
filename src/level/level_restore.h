#pragma once

#include "level/level_change.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "platform/diagnostics.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// One backup of a level as the user is shown it.
struct BackupSummary {
    struct File {
        std::string name;
        uint64_t size = 0;
    };

    std::string name;      // the backup's directory name
    std::string directory; // its path
    std::string time;      // when it was made: "2026-12-16 04:31:54 UTC"
    std::vector<File> files;
};

// The level's backups under the policy's backup root, oldest first.
std::vector<BackupSummary> SummarizeBackups(const LevelFiles& level, const BackupPolicy& policy);

// The backup on one line: its name, its time and its files with their sizes.
std::string DescribeBackup(const BackupSummary& backup);

// The time in a backup's directory name as "2026-12-16 04:31:54 UTC"; empty for a name that
// holds none.
std::string BackupTimeOf(const LevelFiles& level, const std::string& backupName);

// The directory of the backup `nameOrPath` names: a backup's name as the list shows it, or the
// path of a backup directory. Nothing when there is no such directory, or when it is not a
// backup of this level (another name, or none of the level's files in it).
std::optional<std::string> FindBackup(const LevelFiles& level, const BackupPolicy& policy,
                                      const std::string& nameOrPath);

// What putting a backup back changes: every level file the backup holds is replaced by a copy
// of it, matched by file name.
struct RestorePlan {
    LevelChange change;
    std::vector<std::string> restored;    // the level's paths of the files put back
    std::vector<std::string> notInBackup; // level files the backup lacks; they stay as they are
    std::vector<std::string> unmatched;   // files of the backup that are none of the level's
};

RestorePlan PlanRestore(const LevelFiles& level, const std::string& backupDirectory);

// A file of a backup that the level's readers refuse.
struct BackupDamage {
    std::string file;   // the backup's file
    std::string damage; // what is wrong with it, a few words for the user
};

// Reads every file the plan would put back as the program reads a level: the geometry file
// loads, the texture directory reads, the texture pages are as long as the directory that the
// level would have afterwards needs, the compressed pages record a length. A restore of a
// damaged backup would leave a level that no longer loads, so none is put back.
std::vector<BackupDamage> FindBackupDamage(const LevelFiles& level, const RestorePlan& plan,
                                           const Diagnostics& diagnostics);

} // namespace ardunel
