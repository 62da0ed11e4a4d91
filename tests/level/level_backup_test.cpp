/*
 * Tests the life of a level's backups: reading the policy, recognising names, pruning, finding,
 * restoring and listing. The fixture gives every test its own level of small text files. Backups
 * are either laid out by hand, when exact names matter, or produced by real saves, when their
 * contents matter. File texts differ on purpose, so reading one file back shows which state it
 * came from.
 */
#include "base/paths.h"
#include "base/settings.h"
#include "level/level_backup.h"
#include "level/level_restore.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

namespace fs = std::filesystem;

// The count is the number the text begins with, after leading spaces: "12 backups" gives 12. Text
// without a number gives the default of 5, and 0 or -4 is raised to 1.
TEST(ReadBackupPolicy, TakesTheDirectoryAndAtLeastOneKeptBackup) {
    struct Case {
        const char* directory; // nullptr: not in the file
        const char* kept;
        int keep;
    } cases[] = {
        {nullptr, nullptr, 5}, {"/x/kept", "3", 3}, {"", "0", 1},           {"", "-4", 1},
        {"", "many", 5},       {"", " 7", 7},       {"", "12 backups", 12},
    };
    for (const Case& c : cases) {
        Settings settings;
        // A null entry leaves its key unwritten, which is how the first case reaches the defaults.
        if (c.directory != nullptr)
            settings.WriteSettingString("Backups", "Directory", c.directory);
        if (c.kept != nullptr)
            settings.WriteSettingString("Backups", "Kept", c.kept);
        BackupPolicy policy = ReadBackupPolicy(settings);
        EXPECT_EQ(policy.keep, c.keep) << (c.kept ? c.kept : "(none)");
        EXPECT_EQ(policy.directory, c.directory ? c.directory : "");
        EXPECT_TRUE(policy.enabled);
    }
}

// A name is the level's name, a dash, eight date digits, T, six time digits and Z, optionally
// followed by a dash and a number. The rejected names each break one part of that; "levels-" shows
// that sharing the level's first letters is not enough.
TEST(IsBackupOf, TakesOnlyTheLevelsOwnStampedNames) {
    LevelFiles level;
    level.name = "level";
    struct Case {
        const char* name;
        bool backup;
    } cases[] = {
        {"level-20261216T043154Z", true},   {"level-20261216T043154Z-2", true},
        {"level-20261216T043154Z-", false}, {"level-20261216T043154Z.old", false},
        {"level-2026121T043154Z", false},   {"level-20261216X043154Z", false},
        {"other-20261216T043154Z", false},  {"levels-20261216T043154Z", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBackupOf(level, c.name), c.backup) << c.name;
}

// A level of small distinct files, and backups made by hand or by saving it.
struct BackupFixture : testing::Test {
    test::TempDir dir;
    LevelFiles level;
    BackupPolicy policy;

    // The compressed copy's path stays unset here; the restore test, which needs one, writes it
    // itself.
    void SetUp() override {
        level.name = "level";
        level.scnPath = dir.Write("level.scn", "scene");
        level.grfPath = dir.Write("level.grf", "geometry");
        level.pidPath = dir.Write("level-130.pid", "directory");
        level.swpPath = dir.Write("level-130.swp", "pages");
    }

    // Where backups lie when the policy names no directory, as in all the tests using this
    // fixture.
    std::string Root() const { return dir.File(".ardunel-backups/"); }

    // Every file contains its backup's name, so a restored file tells where it came from and its
    // size is the length of that name.
    void MakeBackup(const std::string& name, const std::vector<std::string>& files) {
        fs::create_directories(Root() + name);
        for (const std::string& file : files)
            dir.Write(".ardunel-backups/" + name + "/" + file, name);
    }

    // Replaces only the geometry, through the same save function that restores use. The backup
    // named in the result holds the files as they were before the new bytes went in.
    LevelSaveResult SaveGeometry(const std::string& bytes) {
        LevelChange change;
        LevelFileChange grf;
        grf.path = level.grfPath;
        grf.bytes.assign(bytes.begin(), bytes.end());
        change.files.push_back(grf);
        return SaveLevelChange(level, change, LevelSaveSetup{policy, nullptr});
    }
};

// Several backups within one second are numbered; the tenth must not count as older than the
// second.
TEST_F(BackupFixture, PruningKeepsTheNewestByTimeAndNumber) {
    // Sorted as text, -10 and -11 would come before -2, and keeping three would leave -11, -2 and
    // -9. Ordered by time and then number, the first three names here go.
    for (const char* name :
         {"level-20260101T000000Z", "level-20260102T000000Z", "level-20260102T000000Z-2",
          "level-20260102T000000Z-9", "level-20260102T000000Z-10", "level-20260102T000000Z-11"})
        MakeBackup(name, {"level.grf"});
    MakeBackup("other-20260101T000000Z", {"level.grf"});
    policy.keep = 3;
    PruneBackups(level, policy, DurableFiles());
    EXPECT_EQ(ListBackups(level, policy),
              (std::vector<std::string>{"level-20260102T000000Z-9", "level-20260102T000000Z-10",
                                        "level-20260102T000000Z-11"}));
    // Another level's backups are no business of this one's.
    EXPECT_TRUE(fs::exists(Root() + "other-20260101T000000Z"));
}

TEST_F(BackupFixture, EverySaveKeepsOnlyTheNewestBackups) {
    policy.keep = 2;
    std::string last;
    // Each backup holds the state before its save, so the four hold "geometry", "geometry 0",
    // "geometry 1" and "geometry 2". With two kept, the last two remain, although "geometry 3" is
    // what the level now contains.
    for (int save = 0; save < 4; ++save) {
        LevelSaveResult result = SaveGeometry("geometry " + std::to_string(save));
        ASSERT_TRUE(result.Saved()) << result.problem;
        // The result gives a full path while ListBackups gives bare names, so only the last part
        // is kept for comparing.
        last = SplitPath(result.backupDir).second;
    }
    std::vector<std::string> kept = ListBackups(level, policy);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept.back(), last);
    // The newest backup holds the geometry as the last save found it.
    EXPECT_EQ(test::ReadFileText(Root() + kept.back() + "/level.grf"), "geometry 2");
    EXPECT_EQ(test::ReadFileText(Root() + kept.front() + "/level.grf"), "geometry 1");
}

TEST_F(BackupFixture, FindsABackupByItsNameOrItsPathOnly) {
    MakeBackup("level-20260101T000000Z", {"level.grf", "level-130.swp"});
    MakeBackup("level-20260102T000000Z", {"notes.txt"});
    MakeBackup("other-20260101T000000Z", {"level.grf"});
    // A backup outside the policy's directory is accepted by path, provided its name fits the
    // level and it holds one of the level's files. The second directory holds such a file but
    // fails on its name.
    dir.Write("elsewhere/level-20260103T000000Z/level.scn", "old scene");
    dir.Write("elsewhere/stuff/level.scn", "old scene");
    const std::string first = Root() + "level-20260101T000000Z";
    struct Case {
        std::string given;
        std::string found; // empty: none
    } cases[] = {
        {"level-20260101T000000Z", first},
        {first, first},
        {first + "/", first},
        {dir.File("elsewhere/level-20260103T000000Z"),
         dir.File("elsewhere/level-20260103T000000Z")},
        // Holds none of the level's files.
        {"level-20260102T000000Z", ""},
        // Another level's, a directory not named as a backup, one that does not exist.
        {"other-20260101T000000Z", ""},
        {Root() + "other-20260101T000000Z", ""},
        {dir.File("elsewhere/stuff"), ""},
        {"level-20990101T000000Z", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Cases with no match expect an empty string, so an empty optional is turned into one
        // before comparing.
        std::optional<std::string> found = FindBackup(level, policy, c.given);
        EXPECT_EQ(found.value_or(""), c.found) << c.given;
    }
}

TEST_F(BackupFixture, ARestorePutsBackWhatTheBackupHoldsAndSaysWhatItLeaves) {
    // Must be set before planning, since a backup file is matched against the paths the level has;
    // without it the .spz in the backup would have no counterpart.
    level.spzPath = dir.Write("level-130.spz", "compressed");
    MakeBackup("level-20260101T000000Z", {"level.grf", "level-130.swp", "level-130.spz", "x.txt"});
    const std::string backup = Root() + "level-20260101T000000Z";
    RestorePlan plan = PlanRestore(level, backup);
    EXPECT_EQ(plan.restored,
              (std::vector<std::string>{level.grfPath, level.swpPath, level.spzPath}));
    EXPECT_EQ(plan.notInBackup, (std::vector<std::string>{level.scnPath, level.pidPath}));
    EXPECT_EQ(plan.unmatched, (std::vector<std::string>{"x.txt"}));
    ASSERT_EQ(plan.change.files.size(), 3u);
    // Each source must be the file of the same name inside the backup, so contents cannot be
    // swapped between level files.
    for (const LevelFileChange& file : plan.change.files) {
        EXPECT_EQ(file.kind, LevelFileChange::Kind::ReplaceByCopy);
        EXPECT_EQ(file.source, backup + "/" + SplitPath(file.path).second);
    }
    // The pages take their compressed copy's time, or the game would take them for stale.
    EXPECT_EQ(plan.change.timeFrom, level.spzPath);
    EXPECT_EQ(plan.change.timeTo, level.swpPath);

    // Planning only describes the change; files are written here. Going through an ordinary save
    // is what gives the restore its own backup of the earlier state.
    LevelSaveResult result = SaveLevelChange(level, plan.change, LevelSaveSetup{policy, nullptr});
    ASSERT_TRUE(result.Saved()) << result.problem;
    EXPECT_EQ(test::ReadFileText(level.grfPath), "level-20260101T000000Z");
    EXPECT_EQ(test::ReadFileText(level.scnPath), "scene");
    EXPECT_EQ(GetLastWriteTime(level.swpPath), GetLastWriteTime(level.spzPath));
    // The state before the restore is a backup of its own.
    EXPECT_EQ(test::ReadFileText(result.backupDir + "/level.grf"), "geometry");
}

TEST_F(BackupFixture, TheListShowsTimeAndFilesOldestFirst) {
    // Made in reverse, both the backups and the files within the second one, so the expected order
    // has to come from sorting. The unnumbered name counts as older than -2, and files are listed
    // by name. The sizes are the lengths of the backup names, 22 and 24 characters.
    MakeBackup("level-20261216T043154Z-2", {"level.grf"});
    MakeBackup("level-20261216T043154Z", {"level.scn", "level.grf"});
    std::vector<BackupSummary> backups = SummarizeBackups(level, policy);
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_EQ(DescribeBackup(backups[0]),
              "level-20261216T043154Z  2026-12-16 04:31:54 UTC  level.grf (22 bytes), level.scn "
              "(22 bytes)");
    EXPECT_EQ(DescribeBackup(backups[1]),
              "level-20261216T043154Z-2  2026-12-16 04:31:54 UTC  level.grf (24 bytes)");
}

} // namespace
} // namespace ardunel
