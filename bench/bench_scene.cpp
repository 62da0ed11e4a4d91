// Loading and writing a large geometry file, against reading and copying its bytes, and the
// peak memory of a load. See bench/README.md for how to run it and what the figures mean.
#include "platform/file_system.h"
#include "scene/container.h"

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
std::unique_ptr<Mesh> GridMesh(const std::string& name, int geometryType, int cells) {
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
    for (int i = 0; i < 10; ++i) {
        auto value =
            MakeValue(i % 2 ? ValueType::Int : ValueType::String, "Key" + std::to_string(i));
        value->SetInt(i);
        value->text = i % 2 ? "" : "Sound_" + std::to_string(i);
        mesh->values->children.push_back(std::move(value));
    }
    return mesh;
}

// About 100 MB: 600 meshes of 2048 triangles, half in each geometry format, with values and
// three instances each.
Scene SyntheticLevel() {
    Scene scene;
    for (int i = 0; i < 600; ++i) {
        scene.meshes.push_back(GridMesh("Mesh" + std::to_string(i), 1 + i % 2, 32));
        for (int k = 0; k < 3; ++k) {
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

const std::string& LevelPath() {
    static const std::string path = [] {
        std::filesystem::create_directories(Directory());
        std::string file = Directory() + "/level.grf";
        Scene scene = SyntheticLevel();
        if (!WriteGrf(scene, file, kQuiet))
            std::abort();
        return file;
    }();
    return path;
}

double FileBytes() {
    return static_cast<double>(*FileSize(LevelPath()));
}

void BM_ReadFileBytes(benchmark::State& state) {
    for (auto _ : state) {
        auto bytes = ReadWholeFile(LevelPath());
        benchmark::DoNotOptimize(bytes->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_LoadScene(benchmark::State& state) {
    for (auto _ : state) {
        Scene scene;
        if (!LoadScene(scene, LevelPath(), kQuiet))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(scene.meshes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

// Copying the file: reading its bytes and writing them to a new file the way level files are
// saved (temporary file, flush to disk, rename).
void BM_CopyFile(benchmark::State& state) {
    std::string target = Directory() + "/copy.grf";
    for (auto _ : state) {
        auto bytes = ReadWholeFile(LevelPath());
        if (!bytes || !WriteFileAtomically(target, *bytes))
            state.SkipWithError("copy failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

// Only the writing half of the copy, the bytes already in memory.
void BM_WriteFileBytes(benchmark::State& state) {
    auto bytes = ReadWholeFile(LevelPath());
    std::string target = Directory() + "/copy.grf";
    for (auto _ : state) {
        if (!WriteFileAtomically(target, *bytes))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_WriteGrf(benchmark::State& state) {
    Scene scene;
    LoadScene(scene, LevelPath(), kQuiet);
    std::string target = Directory() + "/written.grf";
    for (auto _ : state) {
        if (!WriteGrf(scene, target, kQuiet))
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

// The same two without the disk: copying the bytes in memory, and laying out the file in memory.
void BM_CopyBytesInMemory(benchmark::State& state) {
    auto bytes = ReadWholeFile(LevelPath());
    for (auto _ : state) {
        std::vector<uint8_t> copy(bytes->begin(), bytes->end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

void BM_BuildGrfInMemory(benchmark::State& state) {
    Scene scene;
    LoadScene(scene, LevelPath(), kQuiet);
    for (auto _ : state) {
        auto bytes = BuildGrf(SceneView(scene), kQuiet);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * FileBytes()));
}

long MaxRssKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs in a fresh process (this program started again with --measure-load): the growth of the
// peak resident size while loading, in KiB, printed on standard output.
int MeasureLoad(const char* path) {
    long before = MaxRssKiB();
    Scene scene;
    if (!LoadScene(scene, path, kQuiet))
        return 1;
    std::printf("%ld\n", MaxRssKiB() - before);
    return 0;
}

void BM_LoadPeakMemory(benchmark::State& state) {
    double peakKiB = 0;
    for (auto _ : state) {
        char self[4096] = {};
        ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
        if (length <= 0) {
            state.SkipWithError("cannot find the program");
            return;
        }
        std::string command = std::string(self, static_cast<size_t>(length)) + " --measure-load '" +
                              LevelPath() + "'";
        std::FILE* child = popen(command.c_str(), "r");
        if (child == nullptr || std::fscanf(child, "%lf", &peakKiB) != 1) {
            state.SkipWithError("the measuring process failed");
            if (child != nullptr)
                pclose(child);
            return;
        }
        pclose(child);
    }
    state.counters["file_MB"] = FileBytes() / 1e6;
    state.counters["peak_MB"] = peakKiB * 1024 / 1e6;
    state.counters["peak_per_file_byte"] = peakKiB * 1024 / FileBytes();
}

BENCHMARK(BM_ReadFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteGrf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteFileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyBytesInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildGrfInMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--measure-load") == 0)
        return MeasureLoad(argv[2]);
    benchmark::Initialize(&argc, argv);
    LevelPath(); // made once, before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(Directory());
    return 0;
}
