// A disk that runs full during a save: before the commit every file stays as it was (bytes and
// times) and the ERROR line says why and where; after it the next run finishes the save.
#include "level/level_backup.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "save_scenarios.h"
#include "support/forked_child.h"

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ardunel {
namespace {

using ScenarioMaker = std::function<std::unique_ptr<test::SaveScenario>()>;

const std::pair<const char*, ScenarioMaker> kScenarios[] = {
    {"sample import", test::MakeSampleImport},
    {"texture update", test::MakeTextureUpdate},
};

// The steps of an uncut save, and the files it saved.
std::vector<test::SeenStep> StepsOf(test::SaveScenario& scenario,
                                    test::LevelBytes* saved = nullptr) {
    scenario.Restore();
    test::StepRecorder recorder;
    test::YesContext yes;
    yes.ctx.saveSetup.watcher = &recorder;
    EXPECT_TRUE(scenario.Run(yes.ctx)) << yes.Log();
    if (saved != nullptr)
        *saved = test::ReadLevelBytes(scenario.Files());
    return recorder.steps;
}

// A failed step up to the flush that follows the journal's rename leaves the save undone: the
// commit is on the disk only after that flush.
size_t LastStepThatUndoes(const std::vector<test::SeenStep>& steps, const LevelFiles& level) {
    const size_t rename = test::CommitStepOf(steps, level);
    EXPECT_LT(rename, steps.size());
    EXPECT_EQ(steps[rename].step, FileStep::Sync);
    return rename + 1;
}

size_t StepRemovingTheJournal(const std::vector<test::SeenStep>& steps, const LevelFiles& level) {
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == FileStep::Remove && steps[i].path == SaveJournalPath(level))
            return i + 1;
    return 0;
}

TEST(SaveDiskFull, AnyStepBeforeTheCommitLeavesTheLevelAsItWas) {
    for (const auto& [name, make] : kScenarios) {
        auto scenario = make();
        const LevelFiles files = scenario->Files();
        const std::vector<test::SeenStep> steps = StepsOf(*scenario);
        const size_t commit = LastStepThatUndoes(steps, files);
        ASSERT_GT(commit, 1u) << name;
        for (size_t k = 1; k <= commit; ++k) {
            // Removing a file needs no room.
            if (steps[k - 1].step == FileStep::Remove)
                continue;
            SCOPED_TRACE(std::string(name) + ", step " + std::to_string(k) + " " +
                         steps[k - 1].path);
            scenario->Restore();
            const test::FileSnapshot before = test::SnapshotLevel(files);
            test::FailAtStep full(k, ENOSPC);
            test::YesContext yes;
            yes.ctx.saveSetup.watcher = &full;

            EXPECT_FALSE(scenario->Run(yes.ctx));

            const std::string log = yes.Log();
            EXPECT_NE(log.find("ERROR: The level was not saved: "), std::string::npos) << log;
            EXPECT_NE(log.find("\"" + full.failedPath + "\": No space left on device"),
                      std::string::npos)
                << log;
            EXPECT_NE(log.find("Every file of the level is as it was."), std::string::npos);
            EXPECT_EQ(test::SnapshotLevel(files), before);
            EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
            EXPECT_EQ(ListBackups(files, BackupPolicy{}), std::vector<std::string>{});
        }
    }
}

TEST(SaveDiskFull, AnyStepAfterTheCommitIsFinishedByTheNextRun) {
    for (const auto& [name, make] : kScenarios) {
        auto scenario = make();
        const LevelFiles files = scenario->Files();
        test::LevelBytes saved;
        const std::vector<test::SeenStep> steps = StepsOf(*scenario, &saved);
        const size_t commit = LastStepThatUndoes(steps, files);
        const size_t journalRemoved = StepRemovingTheJournal(steps, files);
        ASSERT_GT(journalRemoved, commit) << name;
        for (size_t k = commit + 1; k <= steps.size(); ++k) {
            SCOPED_TRACE(std::string(name) + ", step " + std::to_string(k) + " " +
                         steps[k - 1].path);
            scenario->Restore();
            test::FailAtStep full(k, ENOSPC);
            test::YesContext yes;
            yes.ctx.saveSetup.watcher = &full;

            bool savedNow = scenario->Run(yes.ctx);

            const std::string log = yes.Log();
            EXPECT_FALSE(savedNow);
            EXPECT_NE(log.find("ERROR: The save was committed but the save could not be "
                               "finished: \"" +
                               full.failedPath + "\": No space left on device"),
                      std::string::npos)
                << log;
            if (k <= journalRemoved) {
                EXPECT_EQ(PathExists(SaveJournalPath(files)), !savedNow);
            }
            RecoveryResult recovery = RecoverInterruptedSave(files);
            EXPECT_NE(recovery.status, RecoveryResult::Status::Failed) << recovery.problem;
            EXPECT_TRUE(test::ReadLevelBytes(files) == saved);
            EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
        }
    }
}

// In a child with a mount namespace of its own: a small memory file system on `directory`.
bool MountSmallDisk(const std::string& directory, const char* size) {
    if (unshare(CLONE_NEWNS) != 0)
        return false;
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    std::string options = std::string("size=") + size;
    return mount("tmpfs", directory.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

// Takes all but `room` bytes of the free space of the file system of `directory`.
bool LeaveRoom(const std::string& directory, uint64_t room) {
    struct statvfs info {};
    if (statvfs(directory.c_str(), &info) != 0)
        return false;
    uint64_t free = uint64_t{info.f_bavail} * info.f_frsize;
    int fd = open((directory + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = free <= room || posix_fallocate(fd, 0, static_cast<off_t>(free - room)) == 0;
    close(fd);
    return ok;
}

// A real full disk: a memory file system with room for the level and little more. The texture
// update cannot find room for the backup's copy of the pages, nor, without a backup, for the
// pages' growth.
TEST(SaveDiskFull, ARealFullDiskLeavesTheLevelAsItWas) {
    test::TempDir mountPoint;
    for (bool backup : {true, false}) {
        SCOPED_TRACE(backup ? "with backup" : "without backup");
        test::ChildReport child = test::RunInChild([&](std::string& message) {
            if (!MountSmallDisk(mountPoint.Path(), "8m")) {
                message = std::string("cannot mount a memory file system: ") + strerror(errno);
                return test::kChildCannotRun;
            }
            setenv("TMPDIR", mountPoint.Path().c_str(), 1);
            auto scenario = test::MakeTextureUpdate();
            const LevelFiles files = scenario->Files();
            const test::FileSnapshot before = test::SnapshotLevel(files);
            if (!LeaveRoom(mountPoint.Path(), 64 * 1024)) {
                message = "cannot fill the file system";
                return 1;
            }
            test::YesContext yes;
            yes.ctx.saveSetup.backup.enabled = backup;
            bool saved = scenario->Run(yes.ctx);
            message = yes.Log();
            if (saved)
                return 2;
            if (test::SnapshotLevel(files) != before)
                return 3;
            if (!test::SaveLeftovers(scenario->Directory()).empty())
                return 4;
            if (!ListBackups(files, BackupPolicy{}).empty())
                return 5;
            return 0;
        });
        if (child.ExitedWith(test::kChildCannotRun))
            GTEST_SKIP() << child.message;
        EXPECT_TRUE(child.ExitedWith(0)) << "status " << child.status << "\n" << child.message;
        EXPECT_NE(child.message.find("ERROR: The level was not saved: "), std::string::npos)
            << child.message;
        EXPECT_NE(child.message.find("No space left on device"), std::string::npos)
            << child.message;
    }
}

} // namespace
} // namespace ardunel
