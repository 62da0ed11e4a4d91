// An SWP update of a level that already holds every texture it names, against reading the level's
// texture directory and the parts of its geometry file that name textures. See bench/README.md.
#include "actions/context.h"
#include "actions/update_swp_action.h"
#include "base/byte_cursor.h"
#include "formats/container/container.h"
#include "formats/container/container_layout.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "level/level_files.h"
#include "platform/file_system.h"
#include "ui/scripted_user_interface.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace ardunel;

constexpr int kMeshes = 70000;
constexpr int kInstancesPerMesh = 2;
constexpr int kTextures = 2000;

std::string TextureName(int index) {
    return "tex\\t" + std::to_string(index) + ".bmp";
}

// A small mesh of 8 triangles in a 3 x 3 grid, with two textures and a short script.
std::unique_ptr<Mesh> SmallMesh(int index) {
    auto mesh = CreateMesh();
    mesh->name = "Mesh" + std::to_string(index);
    mesh->geometryType = 1 + index % 2;
    for (int i = 0; i < 9; ++i)
        mesh->vertices.push_back(Vertex{{float(i % 3), float(i / 3), 0}, {0, 0}, {0, 0, 1}});
    for (uint32_t row = 0; row < 2; ++row) {
        for (uint32_t column = 0; column < 2; ++column) {
            uint32_t corner = row * 3 + column;
            mesh->faces.push_back(Face{corner, corner + 1, corner + 3, 0, 0});
            mesh->faces.push_back(Face{corner + 1, corner + 4, corner + 3, 1, 0});
        }
    }
    int texture = index % (kTextures - 1);
    mesh->materials = {{TextureName(texture), "", ""}, {TextureName(texture + 1), "", ""}};
    mesh->values = MakeValue(ValueType::Group, mesh->name);
    auto sound = MakeValue(ValueType::String, "Sample1");
    sound->text = "hiss.wav";
    mesh->values->children.push_back(std::move(sound));
    return mesh;
}

// A level whose texture directory holds every texture its meshes name, and an empty directory
// of bitmaps.
struct Level {
    std::filesystem::path directory = std::filesystem::temp_directory_path() / "ardunel-bench-swp";
    LevelFiles files;
    std::string bitmaps;

    Level() {
        std::filesystem::create_directories(directory / "bitmaps");
        bitmaps = (directory / "bitmaps").string() + "/";
        std::string base = (directory / "level").string();
        files = {"level", base + ".scn", base + ".grf", base + "-130.pid", base + "-130.swp", ""};
        Scene scene;
        for (int m = 0; m < kMeshes; ++m) {
            scene.meshes.push_back(SmallMesh(m));
            for (int copy = 0; copy < kInstancesPerMesh; ++copy) {
                auto instance = std::make_unique<Instance>();
                instance->name = scene.meshes.back()->name + "_" + std::to_string(copy);
                instance->mesh = scene.meshes.back().get();
                scene.instances.push_back(std::move(instance));
            }
        }
        PidDirectory pid;
        pid.primarySize = 0x400000;
        pid.primaryUsed = 0x20000;
        PidEntry entry;
        entry.width = entry.height = 16;
        entry.pitch = 512;
        entry.bitsPerPixel = 8;
        for (int t = 0; t < kTextures; ++t) {
            entry.id = MakeTextureId(1.0f, TextureName(t), "");
            pid.entries.push_back(entry);
        }
        const Diagnostics quiet;
        const uint8_t scn[] = {'s'};
        std::vector<uint8_t> swp(0x20000);
        if (!WriteGrf(scene, files.grfPath, quiet) || !WritePid(pid, files.pidPath) ||
            !WriteFileAtomically(files.scnPath, scn) || !WriteFileAtomically(files.swpPath, swp))
            std::abort();
    }
    ~Level() { std::filesystem::remove_all(directory); }
};

Level& TheLevel() {
    static Level level;
    return level;
}

struct Range {
    uint64_t offset;
    uint64_t size;
};

// The byte ranges of the geometry file that name textures or give meshes their values: the
// header, directory and name table, and every mesh record, the first word of every mapping
// record, every material record, the value table and the instance table. Adjacent ranges are
// merged.
std::vector<Range> NamingRanges(const std::vector<uint8_t>& file) {
    ByteCursor header(file);
    uint32_t entryCount = header.U32At(container::kHeaderEntryCount);
    std::vector<Range> ranges = {
        {0, container::kHeaderSize + uint64_t{entryCount} * container::kEntrySize},
        {header.U32At(container::kHeaderNameTableOffset),
         header.U32At(container::kHeaderNameTableSize)}};
    for (uint32_t i = 0; i < entryCount; ++i) {
        ByteCursor entry(std::span<const uint8_t>(file).subspan(
            container::kHeaderSize + size_t{i} * container::kEntrySize, container::kEntrySize));
        uint32_t kind = entry.U32At(container::kEntryKind);
        uint32_t offset = entry.U32At(container::kEntryOffset);
        uint32_t size = entry.U32At(container::kEntrySizeField);
        if (kind == container::kKindMapping)
            ranges.push_back({offset, 4});
        else if (kind != container::kKindGeometry)
            ranges.push_back({offset, size});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const Range& a, const Range& b) { return a.offset < b.offset; });
    std::vector<Range> merged;
    for (const Range& range : ranges) {
        if (!merged.empty() && merged.back().offset + merged.back().size >= range.offset)
            merged.back().size =
                std::max(merged.back().size, range.offset + range.size - merged.back().offset);
        else
            merged.push_back(range);
    }
    return merged;
}

// Reading the texture directory and the parts of the geometry file that name textures, each
// range with one read.
void BM_ReadNamingParts(benchmark::State& state) {
    Level& level = TheLevel();
    std::vector<Range> ranges = NamingRanges(*ReadWholeFile(level.files.grfPath));
    uint64_t total = 0;
    for (const Range& range : ranges)
        total += range.size;
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        auto pid = ReadWholeFile(level.files.pidPath);
        benchmark::DoNotOptimize(pid->data());
        int fd = open(level.files.grfPath.c_str(), O_RDONLY);
        for (const Range& range : ranges) {
            buffer.resize(range.size);
            if (pread(fd, buffer.data(), range.size, static_cast<off_t>(range.offset)) !=
                static_cast<ssize_t>(range.size))
                state.SkipWithError("read failed");
            benchmark::DoNotOptimize(buffer.data());
        }
        close(fd);
    }
    state.counters["ranges"] = static_cast<double>(ranges.size());
    state.counters["bytes_MB"] = static_cast<double>(total) / 1e6;
    state.counters["file_MB"] = static_cast<double>(*FileSize(level.files.grfPath)) / 1e6;
}

void BM_UpdateSwpNothingToAdd(benchmark::State& state) {
    Level& level = TheLevel();
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    for (auto _ : state) {
        if (UpdateSwp(ctx, level.files, {level.bitmaps}) != ActionOutcome::Unchanged)
            state.SkipWithError("the update found something to add");
    }
}

// The whole load of the geometry file that the update made before it read only the materials.
void BM_LoadWholeLevel(benchmark::State& state) {
    Level& level = TheLevel();
    const Diagnostics quiet;
    for (auto _ : state) {
        Scene scene;
        if (!LoadScene(scene, level.files.grfPath, quiet))
            state.SkipWithError("load failed");
    }
}

double Fastest(const std::vector<double>& times) {
    return *std::min_element(times.begin(), times.end());
}

BENCHMARK(BM_ReadNamingParts)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_LoadWholeLevel)->Unit(benchmark::kMillisecond)->ComputeStatistics("min", Fastest);
BENCHMARK(BM_UpdateSwpNothingToAdd)
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("min", Fastest);

} // namespace

BENCHMARK_MAIN();
