// Verification of a synthetic level against one ten times its size: the time must grow in
// proportion to the level. See bench/README.md for how to run it and what the figures mean.
#include "actions/context.h"
#include "actions/run_report.h"
#include "bench_support.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "level/level_files.h"
#include "platform/file_system.h"
#include "ui/scripted_user_interface.h"
#include "verify/level_checks.h"
#include "verify/texture_checks.h"
#include "verify/verification_state.h"
#include "verify/verify_level.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace ardunel;
using bench::Fastest;

constexpr int kInstancesPerMesh = 5;
constexpr const char* kLevelName = "bench";

std::unique_ptr<Value> Str(const std::string& name, const std::string& text) {
    auto value = MakeValue(ValueType::String, name);
    value->text = text;
    return value;
}

std::unique_ptr<Value> Int(const std::string& name, int32_t number) {
    auto value = MakeValue(ValueType::Int, name);
    value->SetInt(number);
    return value;
}

std::string MeshName(int index) {
    return "Obj" + std::to_string(index);
}
std::string InstanceName(int mesh, int copy) {
    return MeshName(mesh) + "-" + std::to_string(copy);
}

// The scripts of the level's objects: references to meshes, instances and textures, the way
// doors, animals, terrain and particles carry them.
std::unique_ptr<Value> Script(int index, int meshCount) {
    auto other = [&](int step) { return (index + step) % meshCount; };
    auto group = MakeValue(ValueType::Group, MeshName(index));
    auto add = [&](std::unique_ptr<Value> value) { group->children.push_back(std::move(value)); };
    switch (index % 4) {
    case 0:
        add(Str("Class", "CInstance"));
        add(Str("Detail1", MeshName(other(1))));
        add(Str("Anim01", "frame" + std::to_string(index) + ".bmp"));
        add(Str("Owner", InstanceName(other(7), 0)));
        add(Str("FireExpression", InstanceName(other(2), 1) + " & " + InstanceName(other(3), 2) +
                                      " | !" + InstanceName(other(4), 3)));
        break;
    case 1:
        add(Str("Class", "CAnimal"));
        add(Str("Body", MeshName(other(1))));
        add(Str("Head", MeshName(other(2))));
        add(Str("Tail", MeshName(other(3))));
        add(Str("Target", "Player"));
        break;
    case 2:
        add(Str("Class", "CTerrainObj"));
        add(Int("Height", 12));
        add(Str("Element1", InstanceName(other(5), 0) + "+" + InstanceName(other(6), 1)));
        add(Str("TriggerActivate", InstanceName(other(8), 4)));
        break;
    default:
        add(Str("Class", "CParticles"));
        for (int slot = 0; slot < 4; ++slot)
            add(Str("A0" + std::to_string(slot), "Puff"));
        add(Str("Sample1", "hiss.wav"));
        break;
    }
    auto nested = MakeValue(ValueType::Group, "Sound");
    nested->children.push_back(Str("Source", InstanceName(other(9), 2)));
    add(std::move(nested));
    return group;
}

std::string TextureName(int index) {
    return "tex\\t" + std::to_string(index) + ".bmp";
}

std::unique_ptr<Mesh> MakeMesh(std::string name, std::unique_ptr<Value> values, int texture) {
    auto mesh = CreateMesh();
    mesh->name = std::move(name);
    for (int i = 0; i < 12; ++i)
        mesh->vertices.push_back(Vertex{{float(i), float(i % 3), 0}, {0, 0}, {0, 0, 1}});
    for (uint32_t i = 0; i < 10; ++i)
        mesh->faces.push_back(Face{i, i + 1, i + 2, i % 2, 0});
    mesh->materials = {{TextureName(texture), "", ""}, {TextureName(texture + 1), "", "bump.bmp"}};
    mesh->values = std::move(values);
    return mesh;
}

// A level of `instanceCount` instances and a fifth as many meshes, each mesh placed five times,
// with a texture directory that holds every texture the level names.
void BuildLevel(int instanceCount, Scene& scene, PidDirectory& pid) {
    int meshCount = instanceCount / kInstancesPerMesh;
    int textureCount = meshCount / 4 + 2;
    for (int m = 0; m < meshCount; ++m)
        scene.meshes.push_back(MakeMesh(MeshName(m), Script(m, meshCount), m % (textureCount - 1)));
    for (int copy = 0; copy < kInstancesPerMesh; ++copy) {
        for (int m = 0; m < meshCount; ++m) {
            auto instance = std::make_unique<Instance>();
            instance->name = InstanceName(m, copy);
            instance->mesh = scene.meshes[static_cast<size_t>(m)].get();
            scene.instances.push_back(std::move(instance));
        }
    }

    pid.primarySize = 0x400000;
    pid.primaryUsed = 0x20000;
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = 0;
    for (int t = 0; t < textureCount; ++t) {
        entry.id = MakeTextureId(1.0f, TextureName(t), "");
        pid.entries.push_back(entry);
        entry.id = MakeTextureId(1.0f, TextureName(t), "bump.bmp");
        pid.entries.push_back(entry);
    }
    for (int m = 0; m < meshCount; m += 4) {
        std::string frame =
            "Map\\" + std::string(kLevelName) + "\\frame" + std::to_string(m) + ".bmp";
        entry.id = MakeTextureId(1.0f, frame, "");
        pid.entries.push_back(entry);
    }
}

SupportLists KnownValues() {
    SupportLists lists;
    lists.knownValues = {
        "Class", "Detail%d", "Anim%02d", "Owner",  "FireExpression", "Body",
        "Head",  "Tail",     "Target",   "Height", "Element1",       "TriggerActivate",
        "A%d",   "Sample%d", "Source"};
    // A list as long as the real one, most of whose names a level does not use.
    for (int i = 0; i < 1500; ++i)
        lists.knownValues.insert("Unused" + std::to_string(i));
    return lists;
}

// A level in memory, made once per size, and the same level on disk, written when first asked
// for.
struct Fixture {
    Scene scene;
    PidDirectory pid;
    std::filesystem::path directory;
    LevelFiles files;

    explicit Fixture(int instances) {
        BuildLevel(instances, scene, pid);
        directory = std::filesystem::temp_directory_path() /
                    ("ardunel-bench-verify-" + std::to_string(instances));
    }
    ~Fixture() {
        if (!files.name.empty())
            std::filesystem::remove_all(directory);
    }

    const LevelFiles& Files() {
        if (!files.name.empty())
            return files;
        std::filesystem::create_directories(directory);
        std::string base = directory.string() + "/" + kLevelName;
        files.name = kLevelName;
        files.scnPath = base + ".scn";
        files.grfPath = base + ".grf";
        files.pidPath = base + "-130.pid";
        files.swpPath = base + "-130.swp";
        const Diagnostics quiet;
        const uint8_t scn[] = {'s'};
        std::vector<uint8_t> swp(0x20000);
        if (!WriteGrf(scene, files.grfPath, quiet) || !WritePid(pid, files.pidPath) ||
            !WriteFileAtomically(files.scnPath, scn) || !WriteFileAtomically(files.swpPath, swp))
            std::fprintf(stderr, "cannot write the level into %s\n", directory.c_str());
        return files;
    }
};

Fixture& LevelOf(int instances) {
    static std::map<int, std::unique_ptr<Fixture>> fixtures;
    auto& fixture = fixtures[instances];
    if (!fixture)
        fixture = std::make_unique<Fixture>(instances);
    return *fixture;
}

// The checks of a verification, without reading files; the number of messages.
[[gnu::noinline]] size_t RunChecks(const Fixture& level, const SupportLists& lists) {
    size_t messages = 0;
    VerificationState state(level.scene, [&](const std::string&) { ++messages; });
    state.UseSupportLists(lists);
    state.SetPid(&level.pid);
    state.levelName = kLevelName;
    UsedMeshes used;
    CheckInstances(state, used);
    CheckMeshes(state, used);
    CheckValues(state, used);
    CheckPid(state, level.pid);
    return messages;
}

// The checks alone, on a level already in memory: what verification adds to loading the files.
void BM_VerifyChecks(benchmark::State& bench) {
    Fixture& level = LevelOf(static_cast<int>(bench.range(0)));
    SupportLists lists = KnownValues();
    size_t messages = 0;
    for (auto _ : bench)
        messages = RunChecks(level, lists);
    bench.counters["messages_per_run"] = static_cast<double>(messages);
}

// The least any check of the whole level must do: read every instance, and every mesh with its
// faces, vertices, materials and values once. Its growth with the level is what the memory of
// the machine allows; the checks should grow the same way.
[[gnu::noinline]] size_t WalkScene(const Scene& scene) {
    size_t sum = 0;
    for (const auto& instance : scene.instances)
        sum += instance->name.size() + instance->mesh->name.size();
    for (const auto& mesh : scene.meshes) {
        for (const Face& face : mesh->faces)
            sum += face.a + face.material;
        for (const Vertex& vertex : mesh->vertices)
            sum += static_cast<size_t>(vertex.position[0]);
        for (const Material& material : mesh->materials)
            sum += material.texture.size();
        for (const auto& member : mesh->values->children)
            sum += member->name.size() + member->text.size();
    }
    return sum;
}

void BM_WalkScene(benchmark::State& bench) {
    Fixture& level = LevelOf(static_cast<int>(bench.range(0)));
    for (auto _ : bench)
        benchmark::DoNotOptimize(WalkScene(level.scene));
}

// The whole verification of the level's files, loading included.
void BM_VerifyLevel(benchmark::State& bench) {
    Fixture& level = LevelOf(static_cast<int>(bench.range(0)));
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.supportLists = KnownValues();
    for (auto _ : bench)
        benchmark::DoNotOptimize(
            VerifyLevel(level.Files(), ctx.supportLists, ctx.report, ctx.diagnostics).errorLines);
}

// What `ardunel-cli verify` does with a level that has a problem on every other mesh (its
// "Owner" and "Height" values are not known): the log to standard output, or with --json the
// report instead. Standard output is /dev/null here.
struct CommandRun {
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    std::FILE* out = std::fopen("/dev/null", "w");

    CommandRun() {
        ctx.supportLists = KnownValues();
        ctx.supportLists.knownValues.erase("Owner");
        ctx.supportLists.knownValues.erase("Height");
    }
    ~CommandRun() { std::fclose(out); }
};

void BM_VerifyCommandLog(benchmark::State& bench) {
    Fixture& level = LevelOf(static_cast<int>(bench.range(0)));
    CommandRun run;
    run.ctx.log.AttachStream(run.out);
    for (auto _ : bench) {
        run.ctx.problems.Clear();
        VerifyLevel(level.Files(), run.ctx.supportLists, run.ctx.report, run.ctx.diagnostics);
    }
    bench.counters["problems"] = run.ctx.problems.Count(Severity::Warning);
}

void BM_VerifyCommandJson(benchmark::State& bench) {
    Fixture& level = LevelOf(static_cast<int>(bench.range(0)));
    CommandRun run;
    for (auto _ : bench) {
        run.ctx.problems.Clear();
        VerificationSummary summary =
            VerifyLevel(level.Files(), run.ctx.supportLists, run.ctx.report, run.ctx.diagnostics);
        RunReport report{"verify", &level.Files(),   summary.figures, &run.ctx.problems,
                         0,        "nothing changed"};
        std::string text = ReportJson(report);
        std::fwrite(text.data(), 1, text.size(), run.out);
    }
    bench.counters["problems"] = run.ctx.problems.Count(Severity::Warning);
}

BENCHMARK(BM_VerifyChecks)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_WalkScene)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
// 30,000 shows where between the two sizes of the target the cost per instance steps up.
BENCHMARK(BM_VerifyLevel)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_VerifyCommandLog)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);
BENCHMARK(BM_VerifyCommandJson)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

} // namespace

BENCHMARK_MAIN();
