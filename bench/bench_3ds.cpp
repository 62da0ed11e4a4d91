// Importing a large ".3ds" file (child process, conversion, decoding and building the meshes)
// against a bare lib3ds load and free of the same file, in the same run.

#include "bench_support.h"
#include "import/three_ds_convert.h"
#include "support/recording_sink.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace ardunel;

// Four grid meshes of 159 x 159 points: 199,712 faces in all, each mesh under lib3ds's 16-bit
// limits, every face smoothed, two materials in bands.
constexpr int kMeshes = 4;
constexpr int kGrid = 159;

void AddGridMesh(Lib3dsFile* file, int index) {
    std::string name = "Grid" + std::to_string(index);
    Lib3dsMesh* mesh = lib3ds_mesh_new(name.c_str());
    lib3ds_mesh_new_point_list(mesh, kGrid * kGrid);
    lib3ds_mesh_new_texel_list(mesh, kGrid * kGrid);
    for (int y = 0; y < kGrid; ++y)
        for (int x = 0; x < kGrid; ++x) {
            int i = y * kGrid + x;
            mesh->pointL[i].pos[0] = static_cast<float>(x) + 200.0f * index;
            mesh->pointL[i].pos[1] = static_cast<float>(y);
            mesh->pointL[i].pos[2] = static_cast<float>((x * 7 + y * 3) % 11) * 0.1f;
            mesh->texelL[i][0] = static_cast<float>(x) / kGrid;
            mesh->texelL[i][1] = static_cast<float>(y) / kGrid;
        }
    int cells = kGrid - 1;
    lib3ds_mesh_new_face_list(mesh, 2 * cells * cells);
    int f = 0;
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x) {
            auto corner = [&](int dx, int dy) {
                return static_cast<Lib3dsWord>((y + dy) * kGrid + x + dx);
            };
            const char* material = (y / 20) % 2 == 0 ? "Grass" : "Rock";
            Lib3dsWord quads[2][3] = {{corner(0, 0), corner(1, 0), corner(1, 1)},
                                      {corner(0, 0), corner(1, 1), corner(0, 1)}};
            for (auto& triangle : quads) {
                Lib3dsFace& face = mesh->faceL[f++];
                std::memcpy(face.points, triangle, sizeof triangle);
                face.smoothing = 1;
                std::strcpy(face.material, material);
            }
        }
    lib3ds_file_insert_mesh(file, mesh);

    Lib3dsNode* node = lib3ds_node_new_object();
    std::strcpy(node->name, name.c_str());
    node->node_id = static_cast<Lib3dsWord>(index + 1);
    node->parent_id = LIB3DS_NO_PARENT;
    lib3ds_file_insert_node(file, node);
}

void AddMaterial(Lib3dsFile* file, const char* name, const char* texture) {
    Lib3dsMaterial* material = lib3ds_material_new();
    std::strcpy(material->name, name);
    std::strcpy(material->texture1_map.name, texture);
    lib3ds_file_insert_material(file, material);
}

// The file lives in a temporary directory for the whole run and is removed at the end.
class LargeFile {
public:
    LargeFile() : path_(dir_.path + "large.3ds") {
        Lib3dsFile* model = lib3ds_file_new();
        AddMaterial(model, "Grass", "grass.bmp");
        AddMaterial(model, "Rock", "rock.bmp");
        for (int i = 0; i < kMeshes; ++i)
            AddGridMesh(model, i);
        if (!lib3ds_file_save(model, path_.c_str()))
            std::abort();
        lib3ds_file_free(model);
        // Writing the file went through lib3ds here; give the memory back so that the first
        // benchmark starts as a fresh process would.
        malloc_trim(0);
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

void BM_Import3ds(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    size_t faces = 0;
    double childCpuBefore = bench::ChildCpuSeconds();
    for (auto _ : state) {
        test::RecordingSink recorded;
        if (!Convert3dsFile(path, recorded.Sink()))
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

void BM_BareLib3dsLoad(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    for (auto _ : state) {
        Lib3dsFile* file = lib3ds_file_load(path.c_str());
        if (file == nullptr)
            state.SkipWithError("lib3ds could not load the file");
        benchmark::DoNotOptimize(file);
        lib3ds_file_free(file);
    }
    state.counters["faces"] = kMeshes * 2 * (kGrid - 1) * (kGrid - 1);
}

// The same bare load in a process of its own, forked for each load as the import's child is:
// what a fresh process costs the load on this machine, for reading the import's figures.
void BM_BareLib3dsLoadInChild(benchmark::State& state) {
    const std::string& path = LargeFilePath();
    for (auto _ : state) {
        pid_t child = fork();
        if (child == 0) {
            Lib3dsFile* file = lib3ds_file_load(path.c_str());
            if (file == nullptr)
                _exit(1);
            lib3ds_file_free(file);
            _exit(0);
        }
        int status = 0;
        if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0)
            state.SkipWithError("the forked load failed");
    }
}

// Benchmarks run in this order. The second import runs after the bare loads have left this
// process with a large heap of freed memory, as a long-running program has: forking then makes
// every page either process writes first a page to copy.
BENCHMARK(BM_Import3ds)->Name("BM_Import3ds/fresh_process")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLib3dsLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareLib3dsLoadInChild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import3ds)->Name("BM_Import3ds/after_bare_loads")->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
