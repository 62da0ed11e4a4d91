/*
 * Builds two throwaway levels, each paired with one action that saves it, and reads a level's
 * state back for comparison. A scenario's constructor fills a temporary directory and then calls
 * KeepPristine, which copies it aside. Run saves in place, and Restore empties the directory and
 * copies the kept tree back, so one scenario can be run repeatedly. Roles decides which files both
 * snapshot functions cover. KillAtStep and CommitStepOf count steps from 1 in the same way, so the
 * result of one can be given to the other.
 */
#include "save_scenarios.h"

#include "actions/import_action.h"
#include "actions/update_swp_action.h"
#include "formats/textures/texture_id.h"
#include "level/level_save.h"
#include "platform/file_system.h"

#include <csignal>
#include <filesystem>

namespace ardunel::test {

namespace fs = std::filesystem;

namespace {

// The pointers lead into `level`, so the result must not outlive it; both callers use it up within
// one loop.
std::vector<std::pair<std::string, const std::string*>> Roles(const LevelFiles& level) {
    return {{"scn", &level.scnPath},
            {"grf", &level.grfPath},
            {"pid", &level.pidPath},
            {"swp", &level.swpPath},
            {"spz", &level.spzPath}};
}

bool IsSaveLeftover(const std::string& name) {
    for (const char* ending : {".ardunel-new", ".ardunel-journal", ".ardunel-lock"})
        if (name.find(ending) != std::string::npos)
            return true;
    return false;
}

class SampleImport final : public SaveScenario {
public:
    SampleImport() {
        fs::copy(ARDUNEL_SAMPLE_DIR, dir_.Path(), fs::copy_options::recursive);
        // Has to follow the copy, since it keeps the directory as it stands at this moment.
        KeepPristine(dir_.Path());
    }
    LevelFiles Files() const override {
        return LevelFiles{"sample",
                          dir_.File("level/sample.scn"),
                          dir_.File("level/sample.grf"),
                          dir_.File("level/sample-130.pid"),
                          dir_.File("level/sample-130.swp"),
                          ""};
    }
    std::string Directory() const override { return dir_.File("level/"); }
    bool Run(AppContext& ctx) override {
        ImportRequest request{dir_.File("models/crate.3ds"), true, ReplaceMode::Never, {}};
        return RunImport(ctx, Files(), request) == ActionOutcome::Saved;
    }

private:
    TempDir dir_;
};

// The id is made from the texture's name, so the entry belongs to the material of the same name on
// mesh "b".
PidEntry HeldEntry(const char* texture) {
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.id = MakeTextureId(1.0f, texture, "");
    return entry;
}

class TextureUpdate final : public SaveScenario {
public:
    // No bitmap is written for old.bmp, whose entry the directory already holds; the four written
    // here are the textures and the mask that mesh "a" names.
    TextureUpdate() : level_(Meshes(), LevelOptions()) {
        level_.WriteBitmap("wall.bmp", PatternBitmap(64, 64, 1));
        level_.WriteBitmap("floor.bmp", PatternBitmap(32, 32, 2));
        level_.WriteBitmap("mask.bmp", PatternBitmap(32, 32, 3, 2));
        level_.WriteBitmap("roof.bmp", PatternBitmap(64, 64, 4));
        KeepPristine(level_.Dir().Path());
    }
    LevelFiles Files() const override { return level_.Files(); }
    std::string Directory() const override { return level_.Dir().Path(); }
    bool Run(AppContext& ctx) override {
        return UpdateSwp(ctx, Files(), {level_.TextureDir()}) == ActionOutcome::Saved;
    }

private:
    static constexpr uint32_t kBlock = 0x20000;

    static std::vector<std::unique_ptr<Mesh>> Meshes() {
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(TexturedMesh("b", {{"textures\\old.bmp", "", ""}}));
        meshes.push_back(TexturedMesh("a", {{"textures\\wall.bmp", "", ""},
                                            {"textures\\floor.bmp", "mask.bmp", ""},
                                            {"textures\\roof.bmp", "", ""}}));
        return meshes;
    }
    static TextureLevel::Options LevelOptions() {
        TextureLevel::Options options;
        // One block of 0x20000 bytes is used out of 0x400000, which leaves room for 31 more, and
        // the SWP file is exactly that one block long.
        options.directory.primarySize = 0x400000;
        options.directory.primaryUsed = kBlock;
        options.directory.entries = {HeldEntry("textures\\old.bmp")};
        options.swpSize = kBlock;
        options.withSpz = true;
        return options;
    }

    TextureLevel level_;
};

} // namespace

LevelBytes ReadLevelBytes(const LevelFiles& level) {
    LevelBytes bytes;
    // A missing file gets no key while an empty one gets an empty vector, so the two stay
    // distinguishable.
    for (const auto& [role, path] : Roles(level))
        if (!path->empty() && PathExists(*path))
            bytes[role] = ReadFileBytes(*path);
    return bytes;
}

FileSnapshot SnapshotLevel(const LevelFiles& level) {
    FileSnapshot files;
    // Keyed by path and holding the write time, so a file rewritten with the same bytes can still
    // show up as touched.
    for (const auto& [role, path] : Roles(level))
        if (!path->empty() && PathExists(*path))
            files[*path] = {ReadFileBytes(*path), GetLastWriteTime(*path)};
    return files;
}

std::vector<std::string> SaveLeftovers(const std::string& directory) {
    std::vector<std::string> found;
    // With an error code instead of exceptions, a directory that cannot be opened gives an empty
    // list.
    std::error_code error;
    for (fs::recursive_directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
        if (IsSaveLeftover(it->path().filename().string()))
            found.push_back(it->path().string());
    }
    return found;
}

void SaveScenario::KeepPristine(const std::string& root) {
    root_ = root;
    fs::copy(root_, pristine_.Path(), fs::copy_options::recursive);
}

void SaveScenario::Restore() const {
    // Removes files the save added, which copying alone would leave, and clears the way for the
    // copy, which by default fails on a file that already exists.
    for (const auto& entry : fs::directory_iterator(root_))
        fs::remove_all(entry.path());
    fs::copy(pristine_.Path(), root_, fs::copy_options::recursive);
}

int KillAtStep::Before(FileStep, const std::string&) {
    // With at_ = 3 the first two steps pass and the third is never taken. SIGKILL cannot be
    // caught, so no destructor or cleanup runs and the disk stays as the earlier steps left it.
    if (++seen_ == at_)
        raise(SIGKILL);
    return 0;
}

size_t CommitStepOf(const std::vector<SeenStep>& steps, const LevelFiles& level) {
    const std::string journal = SaveJournalPath(level);
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == FileStep::Rename && steps[i].path == journal)
            return i + 1;
    return 0;
}

std::unique_ptr<SaveScenario> MakeSampleImport() {
    return std::make_unique<SampleImport>();
}

std::unique_ptr<SaveScenario> MakeTextureUpdate() {
    return std::make_unique<TextureUpdate>();
}

YesContext::YesContext() {
    ctx.log.SetWindowOpen(true);
    ui.AnswerBoxesTitled("Confirm Save Level", BoxAnswer::Yes);
}

} // namespace ardunel::test
