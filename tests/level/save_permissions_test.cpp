// A save run by an ordinary user: a level directory it may not write is refused before anything
// is written; a level it may write through one of its supplementary groups is saved. The tests
// run as the super-user, who may write anything, so the runs happen in a child that has become
// an unprivileged user.
#include "actions/import_action.h"
#include "level/level_backup.h"
#include "level/level_locator.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "save_scenarios.h"
#include "support/forked_child.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherOwner = 4321;
constexpr gid_t kSharedGroup = 4322;

void ChangeOwner(const std::string& path, uid_t owner, gid_t group, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), owner, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::vector<std::string> LevelPaths(const LevelFiles& level) {
    return {level.scnPath, level.grfPath, level.pidPath, level.swpPath};
}

// The import as the command line runs it, as `uid` with `groups`: the level located for
// writing, then imported. The child's exit code is the outcome; its log comes back.
test::ChildReport ImportAsUser(test::SaveScenario& scenario, const std::vector<gid_t>& groups) {
    return test::RunInChild([&](std::string& message) {
        if (!test::BecomeUser(test::kNobody, test::kNoGroup, groups)) {
            message = "cannot become an unprivileged user";
            return test::kChildCannotRun;
        }
        test::YesContext yes;
        LevelFiles located;
        if (!LocateLevelAt(yes.ui, yes.ctx.settings, scenario.Files().scnPath, located, true)) {
            for (const auto& question : yes.ui.Questions())
                message += question.title + ": " + question.text + "\n";
            return 100;
        }
        bool saved = scenario.Run(yes.ctx);
        message += yes.Log();
        return saved ? 0 : 1;
    });
}

TEST(SavePermissions, ALevelDirectoryTheUserMayNotWriteIsRefusedBeforeAnythingIsWritten) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to make a directory another user cannot write";
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    // The files are the user's and writable; the directory is someone else's.
    for (const std::string& path : LevelPaths(files))
        ChangeOwner(path, test::kNobody, test::kNoGroup, 0644);
    ChangeOwner(scenario->Directory(), kOtherOwner, kOtherOwner, 0755);
    const test::FileSnapshot before = test::SnapshotLevel(files);

    test::ChildReport child = ImportAsUser(*scenario, {});

    if (child.ExitedWith(test::kChildCannotRun))
        GTEST_SKIP() << child.message;
    EXPECT_TRUE(child.ExitedWith(1)) << child.status << "\n" << child.message;
    // The lock comes first, and a run that may not make the lock file does not go on.
    EXPECT_NE(child.message.find("cannot be locked against other runs of the program (\"" +
                                 LevelLockPath(files) + "\": Permission denied)"),
              std::string::npos)
        << child.message;
    EXPECT_EQ(child.message.find("Continue with level save?"), std::string::npos);
    EXPECT_EQ(test::SnapshotLevel(files), before);
    EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(BackupRoot(files, BackupPolicy{})));
}

// A level shared by a group: the files and the directory belong to the super-user and the
// group, writable by the group, and the user is in the group only as a supplementary one.
TEST(SavePermissions, ALevelWritableThroughASupplementaryGroupIsSaved) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to give the level to a group";
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    for (const std::string& path : LevelPaths(files))
        ChangeOwner(path, 0, kSharedGroup, 0664);
    ChangeOwner(scenario->Directory(), 0, kSharedGroup, 0775);
    const test::LevelBytes before = test::ReadLevelBytes(files);

    test::ChildReport child = ImportAsUser(*scenario, {kSharedGroup});

    if (child.ExitedWith(test::kChildCannotRun))
        GTEST_SKIP() << child.message;
    ASSERT_TRUE(child.ExitedWith(0)) << child.status << "\n" << child.message;
    const test::LevelBytes after = test::ReadLevelBytes(files);
    EXPECT_NE(after.at("grf"), before.at("grf"));
    EXPECT_NE(after.at("pid"), before.at("pid"));
    // The replaced files stay the group's, so that its other members can still save the level;
    // only their owner could not be kept by an ordinary user.
    for (const std::string& path : LevelPaths(files)) {
        struct stat info {};
        ASSERT_EQ(stat(path.c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, kSharedGroup) << path;
        EXPECT_EQ(info.st_mode & 07777, 0664u) << path;
    }
    // The owner could not be kept, and the log says so.
    EXPECT_NE(child.message.find("NOTE: \"" + files.grfPath +
                                 "\" belonged to user root and group " +
                                 std::to_string(kSharedGroup)),
              std::string::npos)
        << child.message;
    EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
}

// Two members of a group sharing a level: while one run holds the level's lock, the other's
// import is refused, although the lock file is not the second user's and the group cannot write
// it.
TEST(SavePermissions, AnotherUsersLockKeepsAGroupMemberFromSaving) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs the super-user to give the level to a group";
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    for (const std::string& path : LevelPaths(files))
        ChangeOwner(path, 0, kSharedGroup, 0664);
    ChangeOwner(scenario->Directory(), 0, kSharedGroup, 0775);
    LevelLock held;
    ASSERT_EQ(held.Lock(files), LevelLock::Outcome::Locked);
    const test::LevelBytes before = test::ReadLevelBytes(files);

    test::ChildReport child = ImportAsUser(*scenario, {kSharedGroup});

    if (child.ExitedWith(test::kChildCannotRun))
        GTEST_SKIP() << child.message;
    EXPECT_TRUE(child.ExitedWith(1)) << child.status << "\n" << child.message;
    EXPECT_NE(child.message.find("is being saved by another run of the program"), std::string::npos)
        << child.message;
    EXPECT_TRUE(test::ReadLevelBytes(files) == before);
}

// Something other than a file at the lock's place: the run that cannot lock does not save.
TEST(SavePermissions, ALockThatCannotBeTakenStopsTheSave) {
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    test::TempDir elsewhere;
    const std::function<void()> arrangements[] = {
        [&] { fs::create_directory(LevelLockPath(files)); },
        [&] { fs::create_symlink(elsewhere.File("lock"), LevelLockPath(files)); },
    };
    for (const auto& arrange : arrangements) {
        scenario->Restore();
        fs::remove_all(LevelLockPath(files));
        arrange();
        const test::LevelBytes before = test::ReadLevelBytes(files);
        test::YesContext yes;

        EXPECT_FALSE(scenario->Run(yes.ctx));

        EXPECT_NE(yes.Log().find("ERROR: The level \"" + files.scnPath +
                                 "\" cannot be locked against other runs of the program (\"" +
                                 LevelLockPath(files) + "\": "),
                  std::string::npos)
            << yes.Log();
        EXPECT_TRUE(test::ReadLevelBytes(files) == before);
        EXPECT_FALSE(fs::exists(elsewhere.File("lock")));
        fs::remove_all(LevelLockPath(files));
    }
}

} // namespace
} // namespace ardunel
