// Two runs on one level: while one holds the level's lock the other reads and writes nothing and
// says the level is busy; one after the other, both saves land.
#include "cli_runner.h"
#include "formats/container/container.h"
#include "level/level_backup.h"
#include "level/level_save.h"
#include "save_scenarios.h"
#include "ui/scripted_user_interface.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace ardunel {
namespace {

// Another run holding the level's lock, in a process of its own, until the object goes.
class OtherRunHoldingTheLock {
public:
    // Two pipes link the processes: ready brings back one byte saying whether the child got the
    // lock, and release_ tells the child to let go. The constructor returns only once that byte or
    // an end of file arrives, so the lock is already held when Locked() is true.
    explicit OtherRunHoldingTheLock(const LevelFiles& level) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(release_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            // The child must drop its copy of the write end. Otherwise its read below would never
            // see the end of file and the parent would wait for it forever.
            close(release_[1]);
            {
                // Scoped to the inner block so that its destructor runs before _exit, which would
                // skip it.
                LevelLock lock;
                char locked = lock.Lock(level) == LevelLock::Outcome::Locked ? 'y' : 'n';
                (void)!write(ready[1], &locked, 1);
                char ignored;
                (void)!read(release_[0], &ignored, 1); // until the parent closes its end
            }
            // Leaves without the exit handlers and stream flushes inherited from the test process,
            // which would otherwise run twice.
            _exit(0);
        }
        // With this end closed in the parent, a child that dies early, or a failed fork, gives an
        // end of file instead of a read that blocks, and locked_ stays false.
        close(ready[1]);
        close(release_[0]);
        char locked = 'n';
        locked_ = read(ready[0], &locked, 1) == 1 && locked == 'y';
        close(ready[0]);
    }
    // Closing the write end wakes the child, and waiting for it ensures the lock is gone before
    // the test goes on. Without a child pid_ is -1, which waitpid would take as any child, hence
    // the check.
    ~OtherRunHoldingTheLock() {
        close(release_[1]);
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    // A copy would close the same descriptor and wait for the same child a second time.
    OtherRunHoldingTheLock(const OtherRunHoldingTheLock&) = delete;
    OtherRunHoldingTheLock& operator=(const OtherRunHoldingTheLock&) = delete;

    bool Locked() const { return locked_; }

private:
    pid_t pid_ = -1;
    int release_[2] = {-1, -1};
    bool locked_ = false;
};

const char kBusy[] = "is being saved by another run of the program; nothing was done.";

TEST(SaveConcurrency, ALevelAnotherRunIsSavingIsLeftAlone) {
    struct Case {
        const char* what;
        const char* arguments;
    };
    const Case cases[] = {
        {"import", "import level/sample.scn models/crate.3ds --dir --yes --replace-textures no"},
        {"update-swp", "update-swp level/sample.scn models --yes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto scenario = test::MakeSampleImport();
        const LevelFiles files = scenario->Files();
        // The paths in the arguments start at the parent of the level's directory, so the program
        // is run from there.
        const std::string root = scenario->Directory() + "../";
        const test::FileSnapshot before = test::SnapshotLevel(files);
        {
            OtherRunHoldingTheLock other(files);
            ASSERT_TRUE(other.Locked());

            test::CliResult result = test::RunCli(root, c.arguments);

            EXPECT_EQ(result.exitCode, 4) << result.output;
            EXPECT_NE(result.output.find(kBusy), std::string::npos) << result.output;
            // Loading must not even begin: the lock is tried before the level is read.
            EXPECT_EQ(result.output.find("Loading level"), std::string::npos) << result.output;
            EXPECT_EQ(test::SnapshotLevel(files), before);
        }
        EXPECT_FALSE(std::filesystem::exists(BackupRoot(files, BackupPolicy{})));
        EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
    }
}

// The same refusal through the action itself, inside the test process. It is reported in the log,
// and no question is asked first.
TEST(SaveConcurrency, TheActionSaysBusyAndReadsNothing) {
    auto scenario = test::MakeSampleImport();
    const test::FileSnapshot before = test::SnapshotLevel(scenario->Files());
    OtherRunHoldingTheLock other(scenario->Files());
    ASSERT_TRUE(other.Locked());
    test::YesContext yes;
    EXPECT_FALSE(scenario->Run(yes.ctx));
    EXPECT_NE(yes.Log().find(kBusy), std::string::npos) << yes.Log();
    EXPECT_TRUE(yes.ui.Questions().empty());
    EXPECT_EQ(test::SnapshotLevel(scenario->Files()), before);
}

// Reads the names back from the geometry on disk. A file that cannot be loaded gives an empty set,
// so a check that a mesh is present fails then.
std::set<std::string> MeshNames(const std::string& grfPath) {
    Scene scene;
    std::set<std::string> names;
    if (LoadScene(scene, grfPath, Diagnostics()))
        for (const auto& mesh : scene.meshes)
            names.insert(mesh->name);
    return names;
}

TEST(SaveConcurrency, TwoImportsOneAfterTheOtherBothLand) {
    auto scenario = test::MakeSampleImport();
    const LevelFiles files = scenario->Files();
    const std::string root = scenario->Directory() + "../";
    // Neither mesh may be there at the start, or finding it later would not prove that its import
    // landed.
    ASSERT_FALSE(MeshNames(files.grfPath).contains("Crate"));
    ASSERT_FALSE(MeshNames(files.grfPath).contains("Lamp"));

    test::CliResult first =
        test::RunCli(root, "import level/sample.scn models/crate.3ds --yes --replace-textures no");
    test::CliResult second =
        test::RunCli(root, "import level/sample.scn models/lamp.tpm --yes --replace-textures no");

    EXPECT_EQ(first.exitCode, 0) << first.output;
    EXPECT_EQ(second.exitCode, 0) << second.output;
    // Crate surviving the second import shows that this run started from the level the first had
    // saved, not from an older state.
    std::set<std::string> meshes = MeshNames(files.grfPath);
    EXPECT_TRUE(meshes.contains("Crate"));
    EXPECT_TRUE(meshes.contains("Lamp"));
    // Each save kept the level as it found it.
    EXPECT_EQ(ListBackups(files, BackupPolicy{}).size(), 2u);
    EXPECT_EQ(test::SaveLeftovers(scenario->Directory()), std::vector<std::string>{});
}

} // namespace
} // namespace ardunel
