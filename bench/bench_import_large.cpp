// Importing a small model into a level of a million instances, against loading, saving and
// verifying the same level, and the peak memory of the import. See bench/README.md for how to
// run it and what the figures mean.
#include "actions/context.h"
#include "actions/import_action.h"
#include "bench_support.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "ui/scripted_user_interface.h"
#include "verify/support_lists.h"
#include "verify/verify_level.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace ardunel;

constexpr const char* kLevelName = "bench";
// Real levels place each mesh several times (trees, rocks, fences), so the level has a fifth as
// many meshes as instances: the shape where the cost per instance counts.
constexpr int kInstancesPerMesh = 5;
constexpr int kTextureCount = 64;

int InstanceCount() {
    // ARDUNEL_BENCH_INSTANCES makes a smaller level for profiling with callgrind or heaptrack.
    const char* count = std::getenv("ARDUNEL_BENCH_INSTANCES");
    return count != nullptr ? std::atoi(count) : 1'000'000;
}

std::string MeshName(int index) {
    return "Obj" + std::to_string(index);
}

std::string TextureName(int index) {
    return "tex\\t" + std::to_string(index) + ".bmp";
}

// Two triangles of a quad, one textured material and a script of two values naming its class
// and another instance, as doors and switches carry them.
std::unique_ptr<Mesh> SmallMesh(int index, int meshCount) {
    auto mesh = CreateMesh();
    mesh->name = MeshName(index);
    for (int i = 0; i < 4; ++i)
        mesh->vertices.push_back(Vertex{{float(i % 2), float(i / 2), 0}, {0, 0}, {0, 0, 1}});
    mesh->faces = {Face{0, 1, 2, 0, 0}, Face{1, 3, 2, 0, 0}};
    mesh->materials = {{TextureName(index % kTextureCount), "", ""}};
    mesh->values = MakeValue(ValueType::Group, mesh->name);
    auto objectClass = MakeValue(ValueType::String, "Class");
    objectClass->text = "CInstance";
    mesh->values->children.push_back(std::move(objectClass));
    auto owner = MakeValue(ValueType::String, "ObjectName");
    owner->text = MeshName((index + 1) % meshCount) + "-0";
    mesh->values->children.push_back(std::move(owner));
    return mesh;
}

Scene SyntheticLevel(int instanceCount) {
    int meshCount = instanceCount / kInstancesPerMesh;
    Scene scene;
    scene.meshes.reserve(static_cast<size_t>(meshCount));
    scene.instances.reserve(static_cast<size_t>(instanceCount));
    for (int m = 0; m < meshCount; ++m)
        scene.meshes.push_back(SmallMesh(m, meshCount));
    for (int copy = 0; copy < kInstancesPerMesh; ++copy) {
        for (int m = 0; m < meshCount; ++m) {
            auto instance = std::make_unique<Instance>();
            instance->name = MeshName(m) + "-" + std::to_string(copy);
            instance->mesh = scene.meshes[static_cast<size_t>(m)].get();
            instance->position = {float(m % 1000), float(m / 1000), float(copy)};
            scene.instances.push_back(std::move(instance));
        }
    }
    return scene;
}

// A texture directory that holds every texture the level names.
PidDirectory TextureDirectory() {
    PidDirectory pid;
    pid.primarySize = 0x400000;
    pid.primaryUsed = 0x20000;
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    for (int t = 0; t < kTextureCount; ++t) {
        entry.id = MakeTextureId(1.0f, TextureName(t), "");
        pid.entries.push_back(entry);
    }
    return pid;
}

// One mesh placed three times, without textures.
std::string ModelText() {
    return "[geometry]\n"
           "v = 0, 0, 0\nv = 1, 0, 0\nv = 0, 1, 0\n"
           "t = 0, 0\nn = 0, 0, 1\n"
           "f = 1, 2, 3, 1, 1, 1, 1, 1, 1, 1\n"
           "[objects]\n"
           "o = \"Crate\", mesh, 0, 0,0,0, 1,2,3, 0,0,0, 1, 1,1, 1,1\n"
           "o = \"Crate-1\", instance, 1, 0,0,0, 4,5,6, 0,0,0, 1, 1,1\n"
           "o = \"Crate-2\", instance, 1, 0,0,0, 7,8,9, 0,0,0, 1, 1,1\n";
}

LevelFiles FilesIn(const std::string& directory) {
    LevelFiles files;
    files.name = kLevelName;
    std::string base = directory + kLevelName;
    files.scnPath = base + ".scn";
    files.grfPath = base + ".grf";
    files.pidPath = base + "-130.pid";
    files.swpPath = base + "-130.swp";
    return files;
}

// The level and the model on disk, written once before anything is timed, and the geometry
// file's bytes, to put back before each import.
struct LevelOnDisk {
    bench::BenchDir dir;
    LevelFiles files;
    std::string modelPath;
    std::vector<uint8_t> grf;
    std::vector<uint8_t> scn;

    LevelOnDisk() : files(FilesIn(dir.path)), modelPath(dir.path + "model/crate.tpm") {
        const Diagnostics quiet;
        {
            Scene scene = SyntheticLevel(InstanceCount());
            if (!WriteGrf(scene, files.grfPath, quiet))
                std::abort();
        }
        std::vector<uint8_t> swp(0x20000);
        std::string model = ModelText();
        std::filesystem::create_directories(dir.path + "model");
        if (!WriteScn(files.scnPath, files.grfPath, quiet) ||
            !WritePid(TextureDirectory(), files.pidPath) ||
            !WriteFileAtomically(files.swpPath, swp) ||
            !WriteFileAtomically(
                modelPath, std::span(reinterpret_cast<const uint8_t*>(model.data()), model.size())))
            std::abort();
        grf = *ReadWholeFile(files.grfPath);
        scn = *ReadWholeFile(files.scnPath);
    }

    // Puts the level's geometry and scene file back as they were generated.
    void Restore() const {
        if (!WriteFileAtomically(files.grfPath, grf) || !WriteFileAtomically(files.scnPath, scn))
            std::abort();
    }
};

LevelOnDisk& Level() {
    static LevelOnDisk level;
    return level;
}

// The program-wide state as `ardunel-cli import LEVEL MODEL --yes --no-backup` sets it up, with
// the log going to `log` instead of standard output.
struct CliContext {
    ScriptedUserInterface ui;
    AppContext ctx{ui};

    explicit CliContext(std::FILE* log) {
        ctx.log.AttachStream(log);
        ctx.saveSetup.backup.enabled = false;
        ui.RefuseAfterUnscripted();
        ui.AnswerBoxesTitled("Confirm Save Level", BoxAnswer::Yes);
        SupportLists& lists = ctx.supportLists;
        MessageLog quiet(ui);
        LoadSupportList(std::string(ARDUNEL_DATA_DIR) + "/" + kIgnoreTexturesFile,
                        lists.ignoreTextures, ui, quiet);
        LoadSupportList(std::string(ARDUNEL_DATA_DIR) + "/" + kKnownValuesFile, lists.knownValues,
                        ui, quiet);
        BuildKnownValueIndex(lists.knownValues, lists.knownValueIndex);
    }
};

std::FILE* NullLog() {
    static std::FILE* null = std::fopen("/dev/null", "w");
    return null;
}

ActionOutcome ImportModel(std::FILE* log) {
    CliContext cli(log);
    ImportRequest request{Level().modelPath, false, ReplaceMode::Ask, ImportOptions{}};
    return RunImport(cli.ctx, Level().files, request);
}

// What the import cannot do without: the level loaded, its geometry and scene file saved in one
// transaction, and the saved level verified.
bool LoadSaveVerify() {
    const LevelFiles& files = Level().files;
    CliContext cli(NullLog());
    Scene scene;
    if (!LoadScene(scene, files.grfPath, cli.ctx.diagnostics))
        return false;
    LevelChange change;
    LevelFileChange grf;
    grf.path = files.grfPath;
    grf.bytes = BuildGrf(SceneView(scene), cli.ctx.diagnostics);
    change.files.push_back(std::move(grf));
    LevelFileChange scn;
    scn.path = files.scnPath;
    scn.bytes = *BuildScn(GrfPathForGame(files.grfPath), cli.ctx.diagnostics);
    change.files.push_back(std::move(scn));
    if (!SaveLevelChange(files, change, cli.ctx.saveSetup).Saved())
        return false;
    VerifyLevel(files, cli.ctx.supportLists, cli.ctx.report, cli.ctx.diagnostics);
    return true;
}

void CountInstances(benchmark::State& state) {
    state.counters["instances"] = InstanceCount();
    state.counters["grf_MB"] = static_cast<double>(Level().grf.size()) / 1e6;
}

void BM_LoadSaveVerify(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Level().Restore();
        state.ResumeTiming();
        if (!LoadSaveVerify())
            state.SkipWithError("load, save or verification failed");
    }
    CountInstances(state);
}

void BM_ImportModel(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Level().Restore();
        state.ResumeTiming();
        if (ImportModel(NullLog()) != ActionOutcome::Saved)
            state.SkipWithError("the import did not save");
    }
    CountInstances(state);
}

long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs in a fresh process (this program started again with --measure-import): the growth of the
// peak resident size during one import into the level in DIR, in KiB, on standard output.
int MeasureImport(const char* directory) {
    std::string dir = std::string(directory) + "/";
    LevelFiles files = FilesIn(dir);
    std::string model = dir + "model/crate.tpm";
    long before = MaxRssKiB();
    CliContext cli(NullLog());
    ImportRequest request{model, false, ReplaceMode::Ask, ImportOptions{}};
    if (RunImport(cli.ctx, files, request) != ActionOutcome::Saved)
        return 1;
    std::printf("%ld\n", MaxRssKiB() - before);
    return 0;
}

std::string SelfPath() {
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

void BM_ImportPeakMemory(benchmark::State& state) {
    double peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Level().Restore();
        state.ResumeTiming();
        std::string command = SelfPath() + " --measure-import '" + Level().dir.path + "'";
        std::FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%lf", &peakKiB) != 1) {
            state.SkipWithError("the measuring process failed");
            if (child != nullptr)
                pclose(child);
            return;
        }
        pclose(child);
    }
    double grfBytes = static_cast<double>(Level().grf.size());
    state.counters["grf_MB"] = grfBytes / 1e6;
    state.counters["peak_MB"] = peakKiB * 1024 / 1e6;
    state.counters["peak_per_grf_byte"] = peakKiB * 1024 / grfBytes;
}

// Writes the level and the model into DIR and stops: for running the command by hand or under
// a profiler.
int MakeLevelIn(const char* directory) {
    std::string dir = std::string(directory) + "/";
    std::filesystem::create_directories(dir + "model");
    LevelOnDisk& level = Level();
    for (const auto& entry : std::filesystem::directory_iterator(level.dir.path)) {
        std::filesystem::copy(entry.path(), dir + entry.path().filename().string(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    return 0;
}

} // namespace

BENCHMARK(BM_LoadSaveVerify)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportModel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure-import") == 0)
        return MeasureImport(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--make-level") == 0)
        return MakeLevelIn(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "--import-once") == 0) {
        // One import into the level in DIR with its log on standard output, for profiling.
        CliContext cli(stdout);
        std::string dir = std::string(argv[2]) + "/";
        ImportRequest request{dir + "model/crate.tpm", false, ReplaceMode::Ask, ImportOptions{}};
        return RunImport(cli.ctx, FilesIn(dir), request) == ActionOutcome::Saved ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    // The level is made once, before anything is timed.
    Level();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
