// Loading and writing a large geometry file, against reading and copying its bytes, and the
// peak memory of a load. See bench/README.md for how to run it and what the figures mean.
#include "formats/container/container.h"
#include "platform/file_system.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ardunel;

const Diagnostics kQuiet;

// A square grid of quads, two triangles each, with shared vertices.
std::unique_ptr<Mesh> GridMesh(const std::string& name, int geometryType, int cells,
                               int valueCount) {
    auto mesh = CreateMesh();
    mesh->name = name;
    mesh->geometryType = geometryType;
    for (int y = 0; y <= cells; ++y) {
        for (int x = 0; x <= cells; ++x) {
            Vertex vertex;
            vertex.position = {static_cast<float>(x), static_cast<float>(y),
                               static_cast<float>((x * y) % 7)};
            vertex.uv = {x / static_cast<float>(cells), y / static_cast<float>(cells)};
            vertex.normal = {0, 0, 1};
            mesh->vertices.push_back(vertex);
        }
    }
    auto at = [cells](int x, int y) { return static_cast<uint32_t>(y * (cells + 1) + x); };
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            uint32_t material = static_cast<uint32_t>((x + y) % 2);
            mesh->faces.push_back({at(x, y), at(x + 1, y), at(x, y + 1), material, 0});
            mesh->faces.push_back({at(x + 1, y), at(x + 1, y + 1), at(x, y + 1), material, 0});
        }
    }
    mesh->materials = {{name + ".bmp", "", ""}, {name + "_b.bmp", name + "_o.bmp", ""}};
    mesh->values = MakeValue(ValueType::Group, name);
    for (int i = 0; i < valueCount; ++i) {
        auto value =
            MakeValue(i % 2 ? ValueType::Int : ValueType::String, "Key" + std::to_string(i));
        value->SetInt(i);
        value->text = i % 2 ? "" : "Sound_" + std::to_string(i);
        mesh->values->children.push_back(std::move(value));
    }
    return mesh;
}

// The two shapes of level the benchmarks run on, each about 100 MB: a few large meshes, and
// many small ones as real levels have them.
enum class Shape { LargeMeshes, ManySmallMeshes };

struct ShapeSize {
    int meshes;
    int instancesPerMesh;
    int cells;
    int values;
    const char* name;
};

ShapeSize SizeOf(Shape shape) {
    // 600 meshes of 2048 triangles with ten values; 70,000 meshes of 8 triangles with two.
    return shape == Shape::LargeMeshes ? ShapeSize{600, 3, 32, 10, "large"}
                                       : ShapeSize{70000, 2, 2, 2, "small"};
}

// Meshes half in each geometry format, with values, and their instances.
Scene SyntheticLevel(Shape shape) {
    ShapeSize size = SizeOf(shape);
    Scene scene;
    scene.meshes.reserve(static_cast<size_t>(size.meshes));
    for (int i = 0; i < size.meshes; ++i) {
        scene.meshes.push_back(
            GridMesh("Mesh" + std::to_string(i), 1 + i % 2, size.cells, size.values));
        for (int k = 0; k < size.instancesPerMesh; ++k) {
            auto instance = std::make_unique<Instance>();
            instance->name = "Mesh" + std::to_string(i) + (k ? "_" + std::to_string(k) : "");
            instance->mesh = scene.meshes.back().get();
            instance->position = {static_cast<float>(i), static_cast<float>(k), 0};
            scene.instances.push_back(std::move(instance));
        }
    }
    return scene;
}

std::string Directory() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/ardunel-bench-scene";
}

std::string MakeLevel(Shape shape) {
    std::filesystem::create_directories(Directory());
    std::string file = Directory() + "/" + SizeOf(shape).name + ".grf";
    Scene scene = SyntheticLevel(shape);
    if (!WriteGrf(scene, file, kQuiet))
        std::abort();
    return file;
}

const std::string& LevelPath(Shape shape) {
    static const std::string large = MakeLevel(Shape::LargeMeshes);
    static const std::string small = MakeLevel(Shape::ManySmallMeshes);
    return shape == Shape::LargeMeshes ? large : small;
}

double FileBytes(Shape shape) {
    return static_cast<double>(*FileSize(LevelPath(shape)));
}

void CountBytes(benchmark::State& state, Shape shape) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes(shape)));
}

void BM_ReadFileBytes(benchmark::State& state, Shape shape) {
    for (auto _ : state) {
        auto bytes = ReadWholeFile(LevelPath(shape));
        benchmark::DoNotOptimize(bytes->data());
    }
    CountBytes(state, shape);
}

void BM_LoadScene(benchmark::State& state, Shape shape) {
    for (auto _ : state) {
        Scene scene;
        if (!LoadScene(scene, LevelPath(shape), kQuiet))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(scene.meshes.data());
    }
    CountBytes(state, shape);
}

// Copying the file: reading its bytes and writing them to a new file the way level files are
// saved (temporary file, flush to disk, rename).
void BM_CopyFile(benchmark::State& state, Shape shape) {
    std::string target = Directory() + "/copy.grf";
    for (auto _ : state) {
        auto bytes = ReadWholeFile(LevelPath(shape));
        if (!bytes || !WriteFileAtomically(target, *bytes))
            state.SkipWithError("copy failed");
    }
    CountBytes(state, shape);
}

// Only the writing half of the copy, the bytes already in memory.
void BM_WriteFileBytes(benchmark::State& state, Shape shape) {
    auto bytes = ReadWholeFile(LevelPath(shape));
    std::string target = Directory() + "/copy.grf";
    for (auto _ : state) {
        if (!WriteFileAtomically(target, *bytes))
            state.SkipWithError("write failed");
    }
    CountBytes(state, shape);
}

void BM_WriteGrf(benchmark::State& state, Shape shape) {
    Scene scene;
    LoadScene(scene, LevelPath(shape), kQuiet);
    std::string target = Directory() + "/written.grf";
    for (auto _ : state) {
        if (!WriteGrf(scene, target, kQuiet))
            state.SkipWithError("write failed");
    }
    CountBytes(state, shape);
}

// The same two without the disk: copying the bytes in memory, and laying out the file in memory.
void BM_CopyBytesInMemory(benchmark::State& state, Shape shape) {
    auto bytes = ReadWholeFile(LevelPath(shape));
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes->begin(), bytes->end());
        benchmark::DoNotOptimize(copy.data());
    }
    CountBytes(state, shape);
}

void BM_BuildGrfInMemory(benchmark::State& state, Shape shape) {
    Scene scene;
    LoadScene(scene, LevelPath(shape), kQuiet);
    for (auto _ : state) {
        auto bytes = BuildGrf(SceneView(scene), kQuiet);
        benchmark::DoNotOptimize(bytes.data());
    }
    CountBytes(state, shape);
}

long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs in a fresh process (this program started again with --measure-load or --measure-save):
// the growth of the peak resident size while loading the file, or while loading it and writing
// it to `target`, in KiB, printed on standard output.
int MeasurePeak(const char* path, const char* target) {
    long before = MaxRssKiB();
    Scene scene;
    if (!LoadScene(scene, path, kQuiet))
        return 1;
    if (target != nullptr && !WriteGrf(scene, target, kQuiet))
        return 1;
    std::printf("%ld\n", MaxRssKiB() - before);
    return 0;
}

std::string SelfPath() {
    char self[4096] = {};
    ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    return length > 0 ? std::string(self, static_cast<size_t>(length)) : std::string();
}

void MeasurePeakInChild(benchmark::State& state, Shape shape, bool save) {
    double peakKiB = 0;
    for (auto _ : state) {
        std::string self = SelfPath();
        if (self.empty()) {
            state.SkipWithError("cannot find the program");
            return;
        }
        std::string command =
            self + (save ? " --measure-save '" : " --measure-load '") + LevelPath(shape) + "'";
        if (save)
            command += " '" + Directory() + "/measured.grf'";
        std::FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%lf", &peakKiB) != 1) {
            state.SkipWithError("the measuring process failed");
            if (child != nullptr)
                pclose(child);
            return;
        }
        pclose(child);
    }
    state.counters["file_MB"] = FileBytes(shape) / 1e6;
    state.counters["peak_MB"] = peakKiB * 1024 / 1e6;
    state.counters["peak_per_file_byte"] = peakKiB * 1024 / FileBytes(shape);
}

void BM_LoadPeakMemory(benchmark::State& state, Shape shape) {
    MeasurePeakInChild(state, shape, false);
}

// The peak of a load followed by a save, as `ardunel-cli resave` makes them.
void BM_SavePeakMemory(benchmark::State& state, Shape shape) {
    MeasurePeakInChild(state, shape, true);
}

// Every benchmark runs on both shapes.
void RegisterBenchmarks() {
    using Function = void (*)(benchmark::State&, Shape);
    const std::pair<const char*, Function> timed[] = {
        {"BM_ReadFileBytes", BM_ReadFileBytes},
        {"BM_LoadScene", BM_LoadScene},
        {"BM_CopyFile", BM_CopyFile},
        {"BM_WriteGrf", BM_WriteGrf},
        {"BM_WriteFileBytes", BM_WriteFileBytes},
        {"BM_CopyBytesInMemory", BM_CopyBytesInMemory},
        {"BM_BuildGrfInMemory", BM_BuildGrfInMemory},
    };
    const std::pair<const char*, Function> measured[] = {
        {"BM_LoadPeakMemory", BM_LoadPeakMemory},
        {"BM_SavePeakMemory", BM_SavePeakMemory},
    };
    for (Shape shape : {Shape::LargeMeshes, Shape::ManySmallMeshes}) {
        std::string suffix = std::string("/") + SizeOf(shape).name;
        for (auto [name, function] : timed)
            benchmark::RegisterBenchmark((name + suffix).c_str(), function, shape)
                ->Unit(benchmark::kMillisecond);
        for (auto [name, function] : measured)
            benchmark::RegisterBenchmark((name + suffix).c_str(), function, shape)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
        return MeasurePeak(argv[2], nullptr);
    if (argc == 4 && std::strcmp(argv[1], "--measure-save") == 0)
        return MeasurePeak(argv[2], argv[3]);
    RegisterBenchmarks();
    benchmark::Initialize(&argc, argv);
    // Both files are made once, before anything is timed.
    LevelPath(Shape::LargeMeshes);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Directory());
    return 0;
}
