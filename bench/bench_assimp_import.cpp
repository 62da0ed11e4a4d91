// Importing a large glTF file (child process with assimp's reader and post-processing,
// conversion, the wire message, the parent's decoding into meshes) against assimp's own
// command-line tool reading the same file raw (`assimp info -r`), in the same run.

#include "bench_support.h"
#include "import/assimp_load.h"
#include "support/assimp_scene.h"
#include "support/recording_sink.h"

#include <assimp/Importer.hpp>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ardunel;

// Four grid meshes of 159 x 159 points, 199,712 triangles in all, two textured materials in
// bands, each mesh placed by a node of its own: the shape of the 3DS benchmark's file.
constexpr unsigned kMeshes = 4;
constexpr unsigned kGrid = 159;

test::SceneMesh GridMesh(unsigned index, unsigned material) {
    test::SceneMesh mesh;
    mesh.name = "Grid" + std::to_string(index);
    mesh.material = material;
    for (unsigned y = 0; y < kGrid; ++y)
        for (unsigned x = 0; x < kGrid; ++x) {
            mesh.points.push_back(
                {float(x) + 200.0f * float(index), float((x * 7 + y * 3) % 11) * 0.1f, -float(y)});
            mesh.uvs.push_back({float(x) / kGrid, float(y) / kGrid});
        }
    for (unsigned y = 0; y + 1 < kGrid; ++y)
        for (unsigned x = 0; x + 1 < kGrid; ++x) {
            const unsigned at = y * kGrid + x;
            mesh.faces.push_back({at, at + 1, at + kGrid + 1});
            mesh.faces.push_back({at, at + kGrid + 1, at + kGrid});
        }
    return mesh;
}

// The file lives in a temporary directory for the whole run and is removed at the end.
class LargeFile {
public:
    LargeFile() : path_(dir_.path + "large.glb") {
        test::ScenePlan plan;
        plan.materials = {{"Grass", "grass.png"}, {"Rock", "rock.png"}};
        for (unsigned i = 0; i < kMeshes; ++i) {
            plan.meshes.push_back(GridMesh(i, i % 2));
            plan.nodes.push_back({"Grid" + std::to_string(i), {i}});
        }
        if (!test::ExportScene(plan, "glb2", path_))
            std::abort();
    }
    const std::string& Path() const { return path_; }

private:
    bench::BenchDir dir_;
    std::string path_;
};

const std::string& LargeFilePath() {
    static const LargeFile file;
    return file.Path();
}

void BM_ImportGlb(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    size_t faces = 0;
    const double childCpuBefore = bench::ChildCpuSeconds();
    for (auto _ : state) {
        test::RecordingSink recorded;
        if (!ConvertAssimpFile(path, recorded.Sink()))
            state.SkipWithError("import failed");
        if (!recorded.lines.empty())
            state.SkipWithError("problem reported");
        faces = 0;
        for (auto& mesh : recorded.meshes)
            faces += mesh->faces.size();
    }
    state.counters["faces"] = static_cast<double>(faces);
    // Processor time of the child processes, which the benchmark's own CPU column leaves out.
    state.counters["child_cpu_ms"] =
        benchmark::Counter((bench::ChildCpuSeconds() - childCpuBefore) * 1e3 /
                           static_cast<double>(state.iterations()));
}

// `assimp info -r FILE`, its output thrown away: the reference a user can time by hand.
void BM_AssimpInfoRaw(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    const double childCpuBefore = bench::ChildCpuSeconds();
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            execlp("assimp", "assimp", "info", path.c_str(), "-r", static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("assimp info -r failed (is assimp-utils installed?)");
    }
    state.counters["child_cpu_ms"] =
        benchmark::Counter((bench::ChildCpuSeconds() - childCpuBefore) * 1e3 /
                           static_cast<double>(state.iterations()));
}

// assimp's reader alone, raw, in this process: what the library costs without its tool's
// start-up and printing.
void BM_BareAssimpRead(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    for (auto _ : state) {
        Assimp::Importer importer;
        const aiScene* scene = importer.ReadFile(path, 0);
        if (scene == nullptr)
            state.SkipWithError("assimp could not read the file");
        benchmark::DoNotOptimize(scene);
    }
}

// The import's work happens in a child process: wall time is the time the user waits.
BENCHMARK(BM_ImportGlb)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AssimpInfoRaw)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareAssimpRead)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
