// Merging an import set into a level, at two sizes ten times apart: the merge looks names up
// through indexes, so ten times the objects should cost about ten times the time (target: at
// most 12x). See bench/README.md.
#include "actions/context.h"
#include "bench_support.h"
#include "import/merge.h"
#include "ui/scripted_user_interface.h"

#include <benchmark/benchmark.h>

namespace {

using namespace ardunel;
using bench::Fastest;

// A level and an import set of `count` meshes and instances each; half of the imported names
// are already in the level, so every branch of the merge is taken.
void BuildInputs(int count, Scene& level, ImportSet& set) {
    for (int i = 0; i < count; ++i) {
        auto mesh = CreateMesh();
        mesh->name = "LevelMesh" + std::to_string(i);
        Mesh* raw = mesh.get();
        level.meshes.push_back(std::move(mesh));
        auto instance = std::make_unique<Instance>();
        instance->name = "LevelInstance" + std::to_string(i);
        instance->mesh = raw;
        level.instances.push_back(std::move(instance));
    }
    for (int i = 0; i < count; ++i) {
        // Odd numbers collide with level names, even numbers are new.
        std::string suffix = std::to_string(i % 2 == 1 ? i : count + i);
        auto mesh = CreateMesh();
        mesh->name = "LevelMesh" + suffix;
        Mesh* raw = mesh.get();
        set.meshesByName[mesh->name] = std::move(mesh);
        auto instance = std::make_unique<Instance>();
        instance->name = "LevelInstance" + suffix;
        instance->mesh = raw;
        set.instances.push_back(std::move(instance));
    }
}

void BM_Merge(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.detailedLog = false;
    ImportOptions options;
    options.replaceMeshes = true;
    options.replaceInstances = true;
    for (auto _ : state) {
        state.PauseTiming();
        Scene level;
        ImportSet set;
        BuildInputs(count, level, set);
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            MergeImportSet(ctx.report, ctx.supportLists.knownValueIndex, set, level, options));
        state.PauseTiming();
        level.Clear(); // destroying the level is not part of the merge
        state.ResumeTiming();
    }
    state.SetComplexityN(count);
}
// 30,000 sits between the two sizes of the target, so that a run shows where the cost per object
// steps up as the merge's tables and objects outgrow the processor's caches.
BENCHMARK(BM_Merge)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity()
    ->ComputeStatistics("min", Fastest);

} // namespace

BENCHMARK_MAIN();
