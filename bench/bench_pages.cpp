// `ardunel-cli pages` of a level whose texture pages are a full 16 MiB: 128 blocks, 256 pages,
// each page tiled with sixteen 64 x 64 textures (4096 entries, 98 palettes). The level is
// written to a temporary directory before anything is timed. The whole command runs as a child
// process (reading the level, drawing and encoding 256 PNGs, writing them with the index); the
// drawing and encoding alone run in this process for comparison.
#include "bench_support.h"
#include "formats/container/container.h"
#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_page_picture.h"
#include "platform/diagnostics.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

// Builds a synthetic level once, on the first call to Level(), and times three nested amounts of
// work on it: the whole command, layout plus drawing plus encoding, and drawing alone. The
// directory from FullDirectory() is used twice: it is written to disk for the child process and
// kept in memory for the two benchmarks that draw in this process. All three report throughput
// against the same SWP size, so their rates can be compared directly. Each benchmark calls Level()
// before its timed loop, which keeps the setup out of the figures.
extern char** environ;

namespace {

using namespace ardunel;
using bench::BenchDir;

constexpr int64_t kSwpSize = 16 * 1024 * 1024;
constexpr uint32_t kSide = 64;
constexpr int kPalettes = 98;

PidDirectory FullDirectory() {
    PidDirectory directory;
    directory.primarySize = pid::kNoLimit;
    for (int p = 0; p < kPalettes; ++p) {
        PidPalette palette;
        palette.count = 256;
        // 256 colours of four bytes each. The unsigned products wrap and the cast keeps the low
        // byte, so byte 1 of palette 0 is 0xB1 and each run gets the same colours.
        for (uint32_t i = 0; i < 1024; ++i)
            palette.colours.push_back(static_cast<uint8_t>(i * 2654435761u + p * 40503u));
        directory.palettes.push_back(std::move(palette));
    }
    const int64_t pages = kSwpSize / kSwpBlockSize * 2;
    for (int64_t page = 0; page < pages; ++page)
        for (uint32_t y = 0; y < kPageSize; y += kSide)
            for (uint32_t x = 0; x < kPageSize; x += kSide) {
                PidEntry entry;
                // Two pages share a block side by side: an odd page starts kPageSize bytes into
                // the block's first row, and both step down by kPagePitch. Page 3 at x = 64, y = 0
                // therefore lies 256 + 64 = 320 bytes into block 1.
                entry.swpOffset = static_cast<uint32_t>(
                    page / 2 * kSwpBlockSize + (page % 2) * kPageSize + y * kPagePitch + x);
                entry.width = entry.height = kSide;
                entry.pitch = kPagePitch;
                entry.bitsPerPixel = 8;
                // The size is read before the entry is added, so the first entry gets palette 0
                // and id 1, and entry 98 wraps round to palette 0 with id 99.
                entry.paletteIndex = static_cast<int32_t>(directory.entries.size() % kPalettes);
                entry.id = static_cast<TextureId>(directory.entries.size() + 1);
                directory.entries.push_back(entry);
            }
    return directory;
}

// Writes the level's files into `directory` (which ends in a separator).
void WriteFullLevel(const std::string& directory, const PidDirectory& pid) {
    Scene scene;
    auto mesh = CreateMesh();
    mesh->name = "m";
    mesh->materials.push_back({"wall.bmp", "", ""});
    auto instance = std::make_unique<Instance>();
    instance->name = "m";
    // The raw pointer has to be taken before the mesh is moved into the scene; afterwards `mesh`
    // is null.
    instance->mesh = mesh.get();
    scene.meshes.push_back(std::move(mesh));
    scene.instances.push_back(std::move(instance));
    const Diagnostics quiet;
    const std::string grfPath = directory + "level.grf";
    const std::string scnPath = directory + "level.scn";
    std::vector<uint8_t> swp(static_cast<size_t>(kSwpSize));
    for (size_t i = 0; i < swp.size(); ++i)
        swp[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
    // The stream is a temporary, so the file is flushed and closed by the end of this statement,
    // before anything reads it.
    std::ofstream(directory + "level-130.swp", std::ios::binary)
        .write(reinterpret_cast<const char*>(swp.data()), kSwpSize);
    if (!WriteGrf(scene, grfPath, quiet) || !WriteScn(scnPath, grfPath, quiet) ||
        !WritePid(pid, directory + "level-130.pid"))
        std::abort();
}

// Member order matters: `dir` must exist before the paths built from it, and all members are ready
// when the constructor body writes the files. Destroying the object removes the files with `dir`.
struct FullLevel {
    BenchDir dir;
    std::string scnPath = dir.path + "level.scn";
    std::string swpPath = dir.path + "level-130.swp";
    PidDirectory directory = FullDirectory();

    FullLevel() { WriteFullLevel(dir.path, directory); }
};

// The static is built once however often the library calls a benchmark function again to settle
// its iteration count, and it lasts until the program exits.
const FullLevel& Level() {
    static const FullLevel level;
    return level;
}

// Returns the child's exit code, or -1 if it could not be started or was ended by a signal. The
// argv pointers borrow from `arguments`, which outlives the call.
int RunCli(const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    int status = -1;
    if (posix_spawn(&child, ARDUNEL_CLI_PATH, &actions, nullptr, argv.data(), environ) == 0)
        waitpid(child, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_PagesCommand(benchmark::State& state) {
    const FullLevel& level = Level();
    // One output directory serves all iterations, so from the second one on the command runs over
    // what the previous one left.
    BenchDir out;
    for (auto _ : state) {
        if (RunCli({"ardunel-cli", "pages", level.scnPath, "-o", out.path, "--force"}) != 0) {
            state.SkipWithError("ardunel-cli pages failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kSwpSize);
}
// The work happens in a child process, which this process's CPU time leaves out, so wall time is
// the measure.
BENCHMARK(BM_PagesCommand)->Unit(benchmark::kMillisecond)->UseRealTime();

// Laying out, drawing and encoding every page, nothing written.
void BM_DrawAndEncodePages(benchmark::State& state) {
    const FullLevel& level = Level();
    SwpFile pages;
    if (!pages.Open(level.swpPath))
        std::abort();
    for (auto _ : state) {
        // The layout, painter and encoder are made anew in each iteration, so their setup counts
        // here; only opening the SWP does not.
        TexturePagesResult laidOut = LayOutTexturePages(level.directory, kSwpSize);
        TexturePagePainter painter(level.directory, *laidOut.layout, pages);
        QuickPngEncoder encoder;
        size_t bytes = 0;
        for (int64_t page = 0; page < laidOut.layout->pageCount; ++page)
            bytes += encoder.Encode(*painter.Draw(page)).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(state.iterations() * kSwpSize);
}
BENCHMARK(BM_DrawAndEncodePages)->Unit(benchmark::kMillisecond)->UseRealTime();

// Drawing alone, for the share of the PNG encoder.
void BM_DrawPages(benchmark::State& state) {
    const FullLevel& level = Level();
    SwpFile pages;
    if (!pages.Open(level.swpPath))
        std::abort();
    // Laid out once, outside the loop, so the gap to BM_DrawAndEncodePages also contains the
    // layout and setup, not just the encoder.
    TexturePagesResult laidOut = LayOutTexturePages(level.directory, kSwpSize);
    TexturePagePainter painter(level.directory, *laidOut.layout, pages);
    for (auto _ : state)
        for (int64_t page = 0; page < laidOut.layout->pageCount; ++page)
            benchmark::DoNotOptimize(painter.Draw(page));
    state.SetBytesProcessed(state.iterations() * kSwpSize);
}
BENCHMARK(BM_DrawPages)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// With --make-level DIR the program only writes the level into DIR, for timing and profiling
// the command by hand.
int main(int argc, char** argv) {
    // Checked before the library sees the arguments, since it would report this option as
    // unrecognized. DIR must already exist, as nothing here creates it.
    if (argc == 3 && std::string(argv[1]) == "--make-level") {
        WriteFullLevel(std::string(argv[2]) + "/", FullDirectory());
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
