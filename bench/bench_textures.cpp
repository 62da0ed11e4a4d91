// The page-update side of saving textures: placing every mip level of many 256 x 256 textures
// with the two packers, then writing the images, the directory and the padding. Compared with
// copying the same number of bytes from one file to another (read, write, flush to disk).
#include "bench_support.h"
#include "formats/textures/pid_writer.h"
#include "level/level_change.h"
#include "level/level_save.h"
#include "platform/file_system.h"
#include "textures/pid_update.h"
#include "textures/texture_add.h"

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

size_t ChainBytes() {
    return bench::ChainBytes(kTextureSide);
}

void MakeLevel(const std::string& dir) {
    PidDirectory directory;
    directory.primarySize = 0x800000; // 8 MiB of primary space, half of it usable
    directory.primaryUsed = 0x100000;
    WritePid(directory, dir + "level-130.pid");
    std::ofstream(dir + "level-130.swp", std::ios::binary) << std::string(0x100000, '\x11');
    std::ofstream(dir + "level-130.spz", std::ios::binary) << std::string(64, '\0');
}

// What the texture add does for each level of a mip-mapped texture: large levels go beyond all
// existing data, each texture's smaller levels outside its first level's page pair; 16 x 16 and
// smaller levels fill the primary space.
bool AddTexture(PidUpdate& update, TextureId id, const std::vector<uint8_t>& pixels) {
    update.MipPairs() = MipPairRule{.separateMipPairs = true, .firstImagePair = -1};
    for (int side = kTextureSide; side >= 8; side /= 2) {
        PackerRole role = side > 16 ? PackerRole::Second : PackerRole::First;
        if (role == PackerRole::First)
            update.MipPairs().separateMipPairs = false;
        auto placement = update.PlaceImage(role, side, side, pixels);
        if (!placement)
            return false;
        PidEntry entry;
        entry.swpOffset = static_cast<uint32_t>(placement->offset);
        entry.width = entry.height = static_cast<uint32_t>(side);
        entry.pitch = static_cast<uint32_t>(placement->pitch);
        entry.bitsPerPixel = 8;
        entry.id = id;
        update.Directory().entries.push_back(entry);
    }
    return true;
}

void BM_PageUpdate(benchmark::State& state) {
    const int textureCount = static_cast<int>(state.range(0));
    std::vector<uint8_t> pixels(kTextureSide * kTextureSide, 0x5A);
    for (auto _ : state) {
        state.PauseTiming();
        BenchDir dir;
        MakeLevel(dir.path);
        state.ResumeTiming();

        PidUpdate update;
        if (!BeginPidUpdate(update, dir.path + "level-130.pid", dir.path + "level-130.swp").Ok()) {
            state.SkipWithError("begin failed");
            return;
        }
        for (int t = 0; t < textureCount; ++t) {
            if (!AddTexture(update, static_cast<TextureId>(t + 1), pixels)) {
                state.SkipWithError("out of texture space");
                return;
            }
        }
        TextureFilesChange textures;
        if (!EndPidUpdate(update, true, textures).Ok()) {
            state.SkipWithError("end failed");
            return;
        }
        LevelFiles files{"level",
                         dir.path + "level.scn",
                         dir.path + "level.grf",
                         dir.path + "level-130.pid",
                         dir.path + "level-130.swp",
                         dir.path + "level-130.spz"};
        LevelChange change;
        AddTextureFilesChange(files, std::move(textures), change);
        if (!SaveLevelChange(files, change, LevelSaveSetup{.backup = {.enabled = false}}).Saved()) {
            state.SkipWithError("save failed");
            return;
        }
        state.PauseTiming();
        // Leave the removal of the directory out of the measurement.
        { BenchDir drop = std::move(dir); }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * textureCount * static_cast<int64_t>(ChainBytes()));
}
BENCHMARK(BM_PageUpdate)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySameBytes(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) * ChainBytes();
    BenchDir dir;
    std::string source = dir.path + "source";
    std::ofstream(source, std::ios::binary) << std::string(bytes, '\x5A');
    std::vector<uint8_t> buffer(1 << 20);
    for (auto _ : state) {
        bench::CopyToDisk(source, dir.path + "copy", buffer);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_CopySameBytes)->Arg(500)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
