// The whole texture save: 500 bitmaps of 256 x 256 read from disk, their mip chains made and
// placed, the images written into the SWP, the directory written, the SWP padded and the SPZ
// updated. Compared with copying the same number of pixel bytes from one file to another (read,
// write, flush to disk). The scan that queues the textures is measured on its own.
#include "actions/context.h"
#include "actions/environments.h"
#include "base/byte_writer.h"
#include "bench_support.h"
#include "formats/textures/pid_writer.h"
#include "level/level_files.h"
#include "level/level_save.h"
#include "model/scene.h"
#include "textures/texture_add.h"
#include "ui/scripted_user_interface.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ardunel;
using bench::BenchDir;
namespace fs = std::filesystem;

constexpr int kTextureSide = 256;
constexpr int kTextures = 500;

size_t ChainBytes() {
    return bench::ChainBytes(kTextureSide);
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// An 8-bit bitmap whose pixels and palette depend on `seed`.
std::vector<uint8_t> Bitmap(uint32_t seed) {
    const uint32_t side = kTextureSide;
    ByteWriter w;
    w.U8('B');
    w.U8('M');
    w.U32(54 + 1024 + side * side);
    w.U32(0);
    w.U32(54 + 1024);
    w.U32(40);
    w.I32(kTextureSide);
    w.I32(kTextureSide);
    w.U16(1);
    w.U16(8);
    w.U32(0);
    w.U32(side * side);
    w.U32(2835);
    w.U32(2835);
    w.U32(256);
    w.U32(0);
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i * 2654435761u + seed * 40503u;
        w.U8(static_cast<uint8_t>(c));
        w.U8(static_cast<uint8_t>(c >> 8));
        w.U8(static_cast<uint8_t>(c >> 16));
        w.U8(0);
    }
    for (uint32_t y = 0; y < side; ++y)
        for (uint32_t x = 0; x < side; ++x)
            w.U8(static_cast<uint8_t>(x * 7 + y * 13 + seed));
    return w.Bytes();
}

// The bitmaps, written once for all runs.
const BenchDir& Bitmaps() {
    static const BenchDir dir;
    static const bool written = [] {
        for (int t = 0; t < kTextures; ++t)
            WriteBytes(dir.path + "t" + std::to_string(t) + ".bmp",
                       Bitmap(static_cast<uint32_t>(t)));
        return true;
    }();
    (void)written;
    return dir;
}

LevelFiles MakeLevel(const std::string& dir) {
    LevelFiles files;
    files.pidPath = dir + "level-130.pid";
    files.swpPath = dir + "level-130.swp";
    files.spzPath = dir + "level-130.spz";
    PidDirectory directory;
    directory.primarySize = 0x800000; // 8 MiB of primary space, half of it usable
    directory.primaryUsed = 0x100000;
    WritePid(directory, files.pidPath);
    WriteBytes(files.swpPath, std::vector<uint8_t>(0x100000, 0x11));
    WriteBytes(files.spzPath, std::vector<uint8_t>(64, 0));
    return files;
}

void BM_SaveLevelTextures(benchmark::State& state) {
    const std::string bitmaps = Bitmaps().path;
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    const TextureAddEnvironment env = TextureEnvironmentOf(ctx);
    PendingTextures pending;
    for (int t = 0; t < kTextures; ++t)
        pending[static_cast<uint32_t>(t + 1)].path = bitmaps + "t" + std::to_string(t) + ".bmp";
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<BenchDir>();
        LevelFiles files = MakeLevel(dir->path);
        state.ResumeTiming();

        if (SaveLevelTextures(env, files, pending, LevelSaveSetup{.backup = {.enabled = false}}) !=
            TextureSaveResult::Saved) {
            state.SkipWithError("the save failed");
            return;
        }

        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * kTextures * static_cast<int64_t>(ChainBytes()));
}
BENCHMARK(BM_SaveLevelTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySameBytes(benchmark::State& state) {
    const size_t bytes = kTextures * ChainBytes();
    BenchDir dir;
    std::string source = dir.path + "source";
    WriteBytes(source, std::vector<uint8_t>(bytes, 0x5A));
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        bench::CopyToDisk(source, dir.path + "copy", buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CopySameBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scan over a level whose 500 materials name the 500 bitmaps, none of them in the level.
void BM_CollectLevelTextures(benchmark::State& state) {
    const std::string bitmaps = Bitmaps().path;
    BenchDir dir;
    LevelFiles files = MakeLevel(dir.path);
    std::vector<std::unique_ptr<Mesh>> meshes;
    std::vector<Mesh*> list;
    for (int t = 0; t < kTextures; ++t) {
        auto mesh = CreateMesh();
        mesh->name = "m" + std::to_string(t);
        mesh->materials.push_back({"textures\\t" + std::to_string(t) + ".bmp", "", ""});
        list.push_back(mesh.get());
        meshes.push_back(std::move(mesh));
    }
    ScriptedUserInterface ui;
    AppContext ctx(ui);
    ctx.detailedLog = false;
    const TextureAddEnvironment env = TextureEnvironmentOf(ctx);
    for (auto _ : state) {
        PendingTextures pending =
            CollectLevelTextures(env, files, bitmaps, ReplaceMode::Never, list);
        if (pending.size() != kTextures) {
            state.SkipWithError("the scan missed textures");
            return;
        }
    }
}
BENCHMARK(BM_CollectLevelTextures)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
