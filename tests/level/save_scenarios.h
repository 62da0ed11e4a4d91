#pragma once

// Levels with one save waiting to happen, run the way the program runs it, and what the save
// tests look at afterwards: the level's bytes, the files a save leaves only while it runs, and
// watchers that count, stop or fail its steps.

#include "actions/context.h"
#include "level/level_files.h"
#include "platform/durable_files.h"
#include "support/texture_level.h"
#include "ui/scripted_user_interface.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ardunel::test {

// The bytes of each file of the level by its role ("scn", "grf", "pid", "swp", "spz"); a file
// that does not exist is left out.
using LevelBytes = std::map<std::string, std::vector<uint8_t>>;
LevelBytes ReadLevelBytes(const LevelFiles& level);

// Bytes and last-write time of each file of the level.
FileSnapshot SnapshotLevel(const LevelFiles& level);

// Paths below `directory` (searched through, backups included) of the files a save has only
// while it runs: new files, journals and lock files.
std::vector<std::string> SaveLeftovers(const std::string& directory);

// One step of a save as a watcher saw it.
struct SeenStep {
    FileStep step;
    std::string path;
};

// Lets every step through and keeps them in order.
class StepRecorder : public FileStepWatcher {
public:
    int Before(FileStep step, const std::string& path) override {
        steps.push_back({step, path});
        return 0;
    }
    std::vector<SeenStep> steps;
};

// Kills the process just before its step number `at` (counted from 1).
class KillAtStep : public FileStepWatcher {
public:
    explicit KillAtStep(size_t at) : at_(at) {}
    int Before(FileStep step, const std::string& path) override;

private:
    size_t at_;
    size_t seen_ = 0;
};

// Fails step number `at` (counted from 1) with `error`, as the disk would; every other step is
// taken.
class FailAtStep : public FileStepWatcher {
public:
    FailAtStep(size_t at, int error) : at_(at), error_(error) {}
    int Before(FileStep, const std::string& path) override {
        if (++seen_ != at_)
            return 0;
        failedPath = path;
        return error_;
    }
    std::string failedPath; // the path of the step that failed, once it did

private:
    size_t at_;
    int error_;
    size_t seen_ = 0;
};

// The number (from 1) of the step that commits a save: the journal's rename to its own name.
// Zero when there is none.
size_t CommitStepOf(const std::vector<SeenStep>& steps, const LevelFiles& level);

// A level in a directory of its own, and an action that saves it with the user saying yes to
// every question.
class SaveScenario {
public:
    virtual ~SaveScenario() = default;
    virtual LevelFiles Files() const = 0;
    // The level's directory, ending in a separator; the save leaves its own files there.
    virtual std::string Directory() const = 0;
    // Runs the action in `ctx` (whose user interface answers yes); true when it saved.
    virtual bool Run(AppContext& ctx) = 0;

    // Puts everything back as it was made, in the same place: the scene file names the geometry
    // file by its full path, so saves of one level compare only in one directory.
    void Restore() const;

protected:
    // Keeps a copy of `root`, the directory that holds everything the scenario made.
    void KeepPristine(const std::string& root);

private:
    std::string root_;
    TempDir pristine_;
};

// A copy of the bundled sample level and its model directory; the import of the whole
// directory, as `ardunel-cli import level/sample.scn models/crate.3ds --dir --yes
// --replace-textures no` runs it.
std::unique_ptr<SaveScenario> MakeSampleImport();

// A small level with compressed pages whose geometry names three textures its texture directory
// lacks, the bitmaps of them beside it; the Update SWP of that directory.
std::unique_ptr<SaveScenario> MakeTextureUpdate();

// A user interface answering yes to the save question, and the context around it, as the
// command line sets them up (backups on).
struct YesContext {
    YesContext();
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::string Log() const { return ui.WindowTextPlain(); }
};

} // namespace ardunel::test
