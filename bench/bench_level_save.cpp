// The level save: the sample level's import and a level of about 100 MB (96 MB of texture pages,
// 4 MB of geometry) that gains four textures, saved with a backup, without one, with one on
// another file system (nothing can be linked there), and the way levels were written before the
// save became one transaction (each whole file written to a temporary file and renamed, the
// pages written in place; no journal, no backup), for the ratio of the two.
#include "actions/context.h"
#include "actions/import_action.h"
#include "bench_support.h"
#include "level/level_change.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "ui/scripted_user_interface.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ardunel;
using bench::BenchDir;
namespace fs = std::filesystem;

enum Way : int64_t { kBackup, kNoBackup, kBackupElsewhere, kPrevious };

std::vector<uint8_t> ReadAll(const std::string& path) {
    return ReadWholeFile(path, uint64_t{1} << 32).value_or(std::vector<uint8_t>{});
}

void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

LevelFileChange Replacement(const std::string& path, std::vector<uint8_t> bytes) {
    LevelFileChange file;
    file.path = path;
    file.bytes = std::move(bytes);
    return file;
}

// A level on disk and the change one save makes to it.
struct SaveCase {
    BenchDir dir;
    LevelFiles files;
    LevelChange change;
    uint64_t swpSize = 0; // the pages' size before the save

    // Puts the pages back to their old size, so that every save grows them again. The files
    // replaced whole need nothing: replacing them again costs the same.
    void Reset() const {
        if (truncate(files.swpPath.c_str(), static_cast<off_t>(swpSize)) != 0)
            std::abort();
    }
};

// The sample level and the change its import makes: the import is run once on a copy, and the
// change is the new geometry, scene and texture directory, and the pages from the first byte
// the import changed to their new end.
std::unique_ptr<SaveCase> SampleImportCase() {
    auto save = std::make_unique<SaveCase>();
    BenchDir scratch;
    fs::copy(ARDUNEL_SAMPLE_DIR, save->dir.path, fs::copy_options::recursive);
    fs::copy(ARDUNEL_SAMPLE_DIR, scratch.path, fs::copy_options::recursive);
    auto filesIn = [](const std::string& dir) {
        return LevelFiles{"sample",
                          dir + "level/sample.scn",
                          dir + "level/sample.grf",
                          dir + "level/sample-130.pid",
                          dir + "level/sample-130.swp",
                          ""};
    };
    save->files = filesIn(save->dir.path);
    const LevelFiles imported = filesIn(scratch.path);
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.saveSetup.backup.enabled = false;
    ui.AnswerBoxesTitled("Confirm Save Level", BoxAnswer::Yes);
    ImportRequest request{scratch.path + "models/crate.3ds", true, ReplaceMode::Never, {}};
    if (RunImport(ctx, imported, request) != ActionOutcome::Saved)
        std::abort();

    save->change.files.push_back(Replacement(save->files.grfPath, ReadAll(imported.grfPath)));
    save->change.files.push_back(Replacement(save->files.scnPath, ReadAll(imported.scnPath)));
    save->change.files.push_back(Replacement(save->files.pidPath, ReadAll(imported.pidPath)));
    std::vector<uint8_t> oldSwp = ReadAll(save->files.swpPath);
    std::vector<uint8_t> newSwp = ReadAll(imported.swpPath);
    size_t first = 0;
    while (first < oldSwp.size() && first < newSwp.size() && oldSwp[first] == newSwp[first])
        ++first;
    LevelFileChange swp;
    swp.kind = LevelFileChange::Kind::Patch;
    swp.path = save->files.swpPath;
    swp.minimumSize = newSwp.size();
    swp.patches.push_back(
        {first, std::vector<uint8_t>(newSwp.begin() + long(first), newSwp.end())});
    save->change.files.push_back(std::move(swp));
    save->swpSize = oldSwp.size();
    return save;
}

std::vector<uint8_t> Pattern(size_t size, uint32_t seed) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// 96 MB of pages, 4 MB of geometry, a texture directory of 64 KiB; the save adds four textures
// of 256 x 256 with their mip levels at the pages' end.
std::unique_ptr<SaveCase> LargeLevelCase() {
    constexpr size_t kSwp = 96u << 20;
    auto save = std::make_unique<SaveCase>();
    const std::string& dir = save->dir.path;
    save->files = LevelFiles{
        "large", dir + "large.scn", dir + "large.grf", dir + "large-130.pid", dir + "large-130.swp",
        ""};
    WriteAll(save->files.scnPath, Pattern(200, 1));
    WriteAll(save->files.grfPath, Pattern(4u << 20, 2));
    WriteAll(save->files.pidPath, Pattern(64u << 10, 3));
    WriteAll(save->files.swpPath, Pattern(kSwp, 4));
    save->swpSize = kSwp;

    save->change.files.push_back(Replacement(save->files.grfPath, Pattern(4u << 20, 5)));
    save->change.files.push_back(Replacement(save->files.scnPath, Pattern(200, 1)));
    save->change.files.push_back(Replacement(save->files.pidPath, Pattern(65u << 10, 6)));
    LevelFileChange swp;
    swp.kind = LevelFileChange::Kind::Patch;
    swp.path = save->files.swpPath;
    uint64_t end = kSwp;
    for (uint32_t texture = 0; texture < 4; ++texture) {
        std::vector<uint8_t> chain = Pattern(bench::ChainBytes(256), 10 + texture);
        swp.patches.push_back({end, chain});
        end += chain.size();
    }
    swp.minimumSize = end;
    save->change.files.push_back(std::move(swp));
    return save;
}

// How levels were written before: each whole file through a temporary file and a rename, the
// pages grown and written in place and flushed. Kept here only to compare with.
bool SavePreviousWay(const LevelChange& change) {
    for (const LevelFileChange& file : change.files) {
        if (file.kind != LevelFileChange::Kind::Patch) {
            if (!WriteFileAtomically(file.path, file.bytes))
                return false;
            continue;
        }
        int fd = open(file.path.c_str(), O_WRONLY | O_CLOEXEC);
        bool ok = fd >= 0 && ftruncate(fd, static_cast<off_t>(file.minimumSize)) == 0;
        for (const FilePatch& patch : file.patches)
            ok = ok && pwrite(fd, patch.bytes.data(), patch.bytes.size(),
                              static_cast<off_t>(patch.offset)) == ssize_t(patch.bytes.size());
        ok = ok && fsync(fd) == 0;
        if (fd >= 0)
            close(fd);
        if (!ok)
            return false;
    }
    return true;
}

void RunSaves(benchmark::State& state, const SaveCase& save) {
    const Way way = static_cast<Way>(state.range(0));
    LevelSaveSetup setup;
    setup.backup.enabled = way == kBackup || way == kBackupElsewhere;
    setup.backup.directory = save.dir.path + "backups/";
    // Another file system, where nothing of the level can be linked and everything is copied:
    // $ARDUNEL_BENCH_BACKUP_DIR (a bind mount of the level's own file system makes the copies
    // there cost what they cost on the disk), else the memory file system.
    if (way == kBackupElsewhere) {
        const char* elsewhere = std::getenv("ARDUNEL_BENCH_BACKUP_DIR");
        setup.backup.directory = elsewhere != nullptr ? std::string(elsewhere) + "/"
                                                      : "/dev/shm/ardunel-bench-backups-" +
                                                            std::to_string(getpid()) + "/";
    }
    int64_t bytes = 0;
    for (const LevelFileChange& file : save.change.files) {
        bytes += static_cast<int64_t>(file.bytes.size());
        for (const FilePatch& patch : file.patches)
            bytes += static_cast<int64_t>(patch.bytes.size());
    }
    for (auto _ : state) {
        state.PauseTiming();
        save.Reset();
        std::error_code ignored;
        fs::remove_all(setup.backup.directory, ignored);
        state.ResumeTiming();
        bool ok = way == kPrevious ? SavePreviousWay(save.change)
                                   : SaveLevelChange(save.files, save.change, setup).Saved();
        if (!ok) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    std::error_code ignored;
    fs::remove_all(setup.backup.directory, ignored);
    state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_SaveSampleImport(benchmark::State& state) {
    static const std::unique_ptr<SaveCase> save = SampleImportCase();
    RunSaves(state, *save);
}

void BM_SaveLargeLevel(benchmark::State& state) {
    static const std::unique_ptr<SaveCase> save = LargeLevelCase();
    RunSaves(state, *save);
}

void Ways(benchmark::internal::Benchmark* bench) {
    bench->ArgName("way");
    for (Way way : {kBackup, kNoBackup, kBackupElsewhere, kPrevious})
        bench->Arg(way);
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_SaveSampleImport)->Apply(Ways);
BENCHMARK(BM_SaveLargeLevel)->Apply(Ways)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
