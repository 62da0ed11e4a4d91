// A save killed at any of its steps, then the next run's recovery: the level's files are the old
// set or the new one, never a mix, and nothing of the save is left beside them.
#include "level/level_backup.h"
#include "level/level_save.h"
#include "level/save_journal.h"
#include "platform/file_system.h"
#include "save_scenarios.h"
#include "support/forked_child.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

using test::LevelBytes;
using test::SaveScenario;

using ScenarioMaker = std::function<std::unique_ptr<SaveScenario>()>;

// What an uncut run of a scenario does.
struct UncutRun {
    LevelBytes before;
    LevelBytes after;
    std::vector<test::SeenStep> steps;
    size_t commit = 0; // the step that commits the save
};

UncutRun RunUncut(SaveScenario& scenario) {
    UncutRun run;
    scenario.Restore();
    run.before = test::ReadLevelBytes(scenario.Files());
    test::StepRecorder recorder;
    test::YesContext yes;
    yes.ctx.saveSetup.watcher = &recorder;
    EXPECT_TRUE(scenario.Run(yes.ctx)) << yes.Log();
    run.after = test::ReadLevelBytes(scenario.Files());
    run.steps = std::move(recorder.steps);
    run.commit = test::CommitStepOf(run.steps, scenario.Files());
    return run;
}

// Every step when there are few; else the first and last few and a hundred between.
std::set<size_t> KillPoints(size_t steps) {
    std::set<size_t> points;
    if (steps <= 150) {
        for (size_t k = 1; k <= steps; ++k)
            points.insert(k);
        return points;
    }
    for (size_t k = 1; k <= 10; ++k) {
        points.insert(k);
        points.insert(steps + 1 - k);
    }
    for (size_t i = 0; i < 100; ++i)
        points.insert(1 + i * (steps - 1) / 99);
    return points;
}

// Which of the two sets each file matches, for a failure message.
std::string Compare(const LevelBytes& now, const UncutRun& run) {
    std::string text;
    std::set<std::string> roles;
    for (const auto* set : {&now, &run.before, &run.after})
        for (const auto& [role, bytes] : *set)
            roles.insert(role);
    for (const std::string& role : roles) {
        auto value = [&](const LevelBytes& set) {
            auto it = set.find(role);
            return it == set.end() ? std::optional<std::vector<uint8_t>>() : it->second;
        };
        const char* state = value(now) == value(run.after)    ? "new"
                            : value(now) == value(run.before) ? "old"
                                                              : "neither";
        text += role + "=" + state + " ";
    }
    return text;
}

std::string StepName(FileStep step) {
    static const char* const names[] = {"Create", "Write", "Truncate", "Sync",   "Rename",
                                        "Remove", "Link",  "Copy",     "SetTime"};
    return names[static_cast<int>(step)];
}

// Runs the scenario in a child that is killed just before step `at`; false when it was not.
bool RunKilledAt(SaveScenario& scenario, size_t at) {
    test::ChildReport child = test::RunInChild([&](std::string&) {
        test::KillAtStep killer(at);
        test::YesContext yes;
        yes.ctx.saveSetup.watcher = &killer;
        scenario.Run(yes.ctx);
        return 0;
    });
    return child.KilledBy(SIGKILL);
}

// Every backup there is holds the level as it was, whole: one cut short by the kill is not
// kept under a backup's name.
void ExpectBackupsAreWhole(const LevelFiles& level, const LevelBytes& old) {
    const BackupPolicy policy;
    for (const std::string& name : ListBackups(level, policy)) {
        LevelFiles kept = level;
        for (std::string* path :
             {&kept.scnPath, &kept.grfPath, &kept.pidPath, &kept.swpPath, &kept.spzPath}) {
            if (!path->empty())
                *path = BackupRoot(level, policy) + name + "/" +
                        std::filesystem::path(*path).filename().string();
        }
        EXPECT_TRUE(test::ReadLevelBytes(kept) == old) << "backup " << name;
    }
}

void ExpectEveryKillRecovers(const ScenarioMaker& make) {
    auto scenario = make();
    const UncutRun run = RunUncut(*scenario);
    ASSERT_NE(run.before, run.after);
    ASSERT_GT(run.commit, 1u);
    for (size_t k : KillPoints(run.steps.size())) {
        SCOPED_TRACE("killed before step " + std::to_string(k) + " of " +
                     std::to_string(run.steps.size()) + ": " + StepName(run.steps[k - 1].step) +
                     " " + run.steps[k - 1].path);
        scenario->Restore();
        ASSERT_TRUE(RunKilledAt(*scenario, k));

        RecoveryResult recovery = RecoverInterruptedSave(scenario->Files());
        EXPECT_NE(recovery.status, RecoveryResult::Status::Failed) << recovery.problem;
        LevelBytes now = test::ReadLevelBytes(scenario->Files());
        // The rename of the journal commits the save: a kill before it leaves the old files.
        const LevelBytes& expected = k <= run.commit ? run.before : run.after;
        EXPECT_TRUE(now == expected)
            << Compare(now, run) << "expected " << (k <= run.commit ? "old" : "new");
        EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
        ExpectBackupsAreWhole(scenario->Files(), run.before);
    }
}

TEST(SaveKilled, SampleImportIsWholeOrNotAtAllAfterRecovery) {
    ExpectEveryKillRecovers(test::MakeSampleImport);
}

TEST(SaveKilled, TextureUpdateIsWholeOrNotAtAllAfterRecovery) {
    ExpectEveryKillRecovers(test::MakeTextureUpdate);
}

// The recovery itself killed at each of its steps, then run again: every step of a committed
// journal can be taken twice.
TEST(SaveKilled, RecoveryKilledAtAnyStepIsFinishedByTheNextOne) {
    auto scenario = test::MakeTextureUpdate();
    const UncutRun run = RunUncut(*scenario);
    ASSERT_GT(run.steps.size(), run.commit);
    // Right after the commit, and before the last step that still needs the journal.
    for (size_t k : {run.commit + 1, run.steps.size() - 1}) {
        size_t recoverySteps = 0;
        {
            scenario->Restore();
            ASSERT_TRUE(RunKilledAt(*scenario, k));
            test::StepRecorder recorder;
            EXPECT_EQ(RecoverInterruptedSave(scenario->Files(), &recorder).status,
                      RecoveryResult::Status::Finished);
            recoverySteps = recorder.steps.size();
            ASSERT_GT(recoverySteps, 0u);
        }
        for (size_t j = 1; j <= recoverySteps; ++j) {
            SCOPED_TRACE("save killed before step " + std::to_string(k) +
                         ", recovery before step " + std::to_string(j));
            scenario->Restore();
            ASSERT_TRUE(RunKilledAt(*scenario, k));
            test::ChildReport child = test::RunInChild([&](std::string&) {
                test::KillAtStep killer(j);
                RecoverInterruptedSave(scenario->Files(), &killer);
                return 0;
            });
            ASSERT_TRUE(child.KilledBy(SIGKILL));
            RecoveryResult again = RecoverInterruptedSave(scenario->Files());
            EXPECT_NE(again.status, RecoveryResult::Status::Failed) << again.problem;
            LevelBytes now = test::ReadLevelBytes(scenario->Files());
            EXPECT_TRUE(now == run.after) << Compare(now, run);
            EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
        }
    }
}

// A save killed after the texture pages grew but before it committed is undone, and the undoing
// killed at each of its steps is finished by the next run: the pages end as they were, their
// time included (the game takes pages whose time differs from their compressed copy's for
// stale).
TEST(SaveKilled, UndoKilledAtAnyStepIsFinishedByTheNextOne) {
    auto scenario = test::MakeSampleImport();
    const UncutRun run = RunUncut(*scenario);
    const std::string swp = scenario->Files().swpPath;
    scenario->Restore();
    const auto oldSize = FileSize(swp);
    size_t undoSteps = 0;
    {
        ASSERT_TRUE(RunKilledAt(*scenario, run.commit));
        ASSERT_GT(FileSize(swp), oldSize) << "the pages grow before the commit";
        test::StepRecorder recorder;
        EXPECT_EQ(RecoverInterruptedSave(scenario->Files(), &recorder).status,
                  RecoveryResult::Status::Discarded);
        undoSteps = recorder.steps.size();
        ASSERT_GT(undoSteps, 0u);
    }
    for (size_t j = 1; j <= undoSteps; ++j) {
        SCOPED_TRACE("undo killed before step " + std::to_string(j));
        scenario->Restore();
        const auto timeBefore = GetLastWriteTime(swp);
        ASSERT_TRUE(RunKilledAt(*scenario, run.commit));
        test::ChildReport child = test::RunInChild([&](std::string&) {
            test::KillAtStep killer(j);
            RecoverInterruptedSave(scenario->Files(), &killer);
            return 0;
        });
        ASSERT_TRUE(child.KilledBy(SIGKILL));
        EXPECT_NE(RecoverInterruptedSave(scenario->Files()).status, RecoveryResult::Status::Failed);
        LevelBytes now = test::ReadLevelBytes(scenario->Files());
        EXPECT_TRUE(now == run.before) << Compare(now, run);
        EXPECT_EQ(GetLastWriteTime(swp), timeBefore);
        EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
    }
}

// A power cut during the flush that follows the journal's rename can keep the rename and lose
// the pages' new end. Such a journal never committed: the save is undone, not finished over
// pages that are not there.
TEST(SaveKilled, ACommitWhoseNewPagesDidNotReachTheDiskIsUndone) {
    auto scenario = test::MakeSampleImport();
    const UncutRun run = RunUncut(*scenario);
    const std::string swp = scenario->Files().swpPath;
    scenario->Restore();
    const auto oldSize = FileSize(swp);
    ASSERT_TRUE(oldSize);
    ASSERT_TRUE(RunKilledAt(*scenario, run.commit + 1));
    ASSERT_TRUE(PathExists(SaveJournalPath(scenario->Files())));
    std::filesystem::resize_file(swp, *oldSize + 4096); // an end of zeros, as a lost write

    RecoveryResult recovery = RecoverInterruptedSave(scenario->Files());

    EXPECT_EQ(recovery.status, RecoveryResult::Status::Discarded) << recovery.problem;
    LevelBytes now = test::ReadLevelBytes(scenario->Files());
    EXPECT_TRUE(now == run.before) << Compare(now, run);
    EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
}

// The level's files with `from` (a directory ending in a separator) replaced by `to`.
LevelFiles MovedFiles(LevelFiles files, const std::string& from, const std::string& to) {
    for (std::string* path :
         {&files.scnPath, &files.grfPath, &files.pidPath, &files.swpPath, &files.spzPath})
        if (path->starts_with(from))
            *path = to + path->substr(from.size());
    return files;
}

// A save killed after its commit, in a level folder that is then copied (as `cp -a` copies,
// times kept) or moved: the journal's paths are the folder's own, so the copy is finished in
// itself without touching the original, and a moved folder is finished where it is.
TEST(SaveKilled, ACopiedOrMovedFolderIsRecoveredWhereItIsNow) {
    auto scenario = test::MakeSampleImport();
    const UncutRun run = RunUncut(*scenario);
    const std::string folder = scenario->Directory();
    const std::string parent = std::filesystem::path(folder).parent_path().parent_path().string();
    for (const char* how : {"copied", "moved"}) {
        SCOPED_TRACE(how);
        scenario->Restore();
        ASSERT_TRUE(RunKilledAt(*scenario, run.commit + 1));
        const LevelBytes killed = test::ReadLevelBytes(scenario->Files());
        const std::string elsewhere = parent + "/" + how + "-level/";
        std::filesystem::remove_all(elsewhere);
        const std::string command = std::string(how == std::string("copied") ? "cp -a" : "mv") +
                                    " '" + folder.substr(0, folder.size() - 1) + "' '" +
                                    elsewhere.substr(0, elsewhere.size() - 1) + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const LevelFiles there = MovedFiles(scenario->Files(), folder, elsewhere);

        RecoveryResult recovery = RecoverInterruptedSave(there);

        EXPECT_EQ(recovery.status, RecoveryResult::Status::Finished) << recovery.problem;
        EXPECT_TRUE(test::ReadLevelBytes(there) == run.after);
        EXPECT_EQ(test::SaveLeftovers(elsewhere), std::vector<std::string>{});
        if (std::string(how) == "copied") {
            // The original is as the kill left it, and is finished by its own next run.
            EXPECT_TRUE(test::ReadLevelBytes(scenario->Files()) == killed);
            EXPECT_TRUE(PathExists(SaveJournalPath(scenario->Files())));
            EXPECT_EQ(RecoverInterruptedSave(scenario->Files()).status,
                      RecoveryResult::Status::Finished);
            EXPECT_TRUE(test::ReadLevelBytes(scenario->Files()) == run.after);
        } else {
            ASSERT_EQ(std::system(("mv '" + elsewhere.substr(0, elsewhere.size() - 1) + "' '" +
                                   folder.substr(0, folder.size() - 1) + "'")
                                      .c_str()),
                      0);
        }
        std::filesystem::remove_all(elsewhere);
    }
}

// A journal that is not the level's own (one that names files the level does not have, one
// left over from files changed since, or one that does not read) is never followed: the files
// it names stay as they are, and the refusal names the journal.
TEST(SaveKilled, AJournalThatDoesNotFitTheLevelIsRefused) {
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    const std::string folder = scenario->Directory().substr(0, scenario->Directory().size() - 1);
    const std::string journalPath = SaveJournalPath(files);
    test::TempDir outside;
    const std::string victim = outside.Write("victim.grf", "not the level's");
    const std::string victimNew = outside.Write(".victim.grf.ardunel-new", "replacement");

    SaveJournal foreign;
    foreign.moves = {{{LevelFileRole::Geometry, victim, ""}, 11, true, 15, 0}};
    SaveJournal changedSince;
    changedSince.moves = {{{LevelFileRole::Geometry, files.grfPath, ""},
                           3,
                           true,
                           1,
                           GetLastWriteTime(files.grfPath).value()}};
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"a file outside the level", EncodeSaveJournal(foreign, folder),
         "which is not the level's file"},
        {"a level file changed since", EncodeSaveJournal(changedSince, folder),
         "where the save left"},
        {"damaged", {1, 2, 3}, "of an interrupted save is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scenario->Restore();
        if (c.bytes.size() > 3) {
            // The new geometry file the journal would move over the level's.
            std::ofstream(NewFilePathFor(files.grfPath)) << "abc";
        }
        std::ofstream(journalPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(c.bytes.data()),
                   static_cast<std::streamsize>(c.bytes.size()));
        const LevelBytes before = test::ReadLevelBytes(files);

        RecoveryResult recovery = RecoverInterruptedSave(files);

        EXPECT_EQ(recovery.status, RecoveryResult::Status::Failed);
        EXPECT_NE(recovery.problem.find("the journal \"" + journalPath + "\""), std::string::npos)
            << recovery.problem;
        EXPECT_NE(recovery.problem.find(c.problem), std::string::npos) << recovery.problem;
        EXPECT_TRUE(test::ReadLevelBytes(files) == before);
        EXPECT_EQ(test::ReadFileText(victim), "not the level's");
        EXPECT_TRUE(PathExists(victimNew));
        std::filesystem::remove(journalPath);
        std::filesystem::remove(NewFilePathFor(files.grfPath));
    }
}

} // namespace
} // namespace ardunel
