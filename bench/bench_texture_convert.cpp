// Converting true-colour textures: 200 PNG images of 256 x 256 pixels, as photographs are (smooth
// shading with fine noise, a few thousand colours each), decoded in child processes and reduced
// to palettes, several at once; and the same images made to share the 98 palettes of a texture
// directory. Target: 200 such textures converted in at most 2 s on this machine's two cores.
#include "bench_support.h"
#include "textures/palette_sharing.h"
#include "textures/texture_convert.h"

#include <benchmark/benchmark.h>
#include <cstdint>
#include <fstream>
#include <random>
#include <stb_image_write.h>
#include <string>
#include <vector>

namespace {

using namespace ardunel;

// stb_image_write passes its output here with the `context` given to stbi_write_png_to_func;
// appending keeps the PNG whole however many pieces it comes in.
void Append(void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// The pixels depend on the seed alone, so repeated runs on one standard library measure the same
// images.
std::vector<uint8_t> PhotographLike(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> noise(-6, 6);
    const int base[3] = {int(random() % 200), int(random() % 200), int(random() % 200)};
    std::vector<uint8_t> rgba(256 * 256 * 4);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            for (int channel = 0; channel < 3; ++channel) {
                // The gradient runs in a different direction for each channel, x + 3y, 2x + 2y and
                // 3x + y, so the hue shifts across the image as well as the brightness. At x = y =
                // 255 each adds 1020 / 16 = 63; with the highest base, 199, and noise of 6 that
                // makes 268, and a base of 0 can fall to -6, hence the clamp before the cast to a
                // byte.
                const int shade = base[channel] + (x * (channel + 1) + y * (3 - channel)) / 16;
                rgba[(size_t(y) * 256 + x) * 4 + channel] =
                    static_cast<uint8_t>(std::clamp(shade + noise(random), 0, 255));
                rgba[(size_t(y) * 256 + x) * 4 + 3] = 255;
            }
    std::vector<uint8_t> png;
    stbi_write_png_to_func(Append, &png, 256, 256, 4, rgba.data(), 256 * 4);
    return png;
}

// Holds the directory together with the paths, because the files last only as long as the
// BenchDir.
struct Textures {
    bench::BenchDir dir;
    std::vector<std::string> paths;
};

// Built on the first call and kept until the program ends, so the benchmarks share one set of
// files. Each calls this before its timed loop, which leaves the making of the images out of the
// figures.
const Textures& TwoHundredTextures() {
    static const Textures textures = [] {
        Textures made;
        for (unsigned n = 0; n < 200; ++n) {
            std::string path = made.dir.path + "texture" + std::to_string(n) + ".png";
            std::vector<uint8_t> png = PhotographLike(n);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before a conversion opens it.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
            made.paths.push_back(path);
        }
        return made;
    }();
    return textures;
}

void BM_Convert200Textures(benchmark::State& state) {
    const Textures& textures = TwoHundredTextures();
    for (auto _ : state) {
        std::vector<TextureConversion> converted = ConvertTextureFiles(textures.paths, false);
        for (const TextureConversion& conversion : converted)
            if (!conversion.texture) {
                // A failed texture would shorten the work and flatter the time, so one failure
                // ends the run with an error.
                state.SkipWithError("a texture was not converted");
                return;
            }
        benchmark::DoNotOptimize(converted);
    }
}

void BM_Share98Palettes(benchmark::State& state) {
    std::vector<TextureConversion> converted =
        ConvertTextureFiles(TwoHundredTextures().paths, false);
    // These point into `converted`, which must stay alive and unchanged in size while they are
    // used.
    std::vector<const ConvertedTexture*> textures;
    for (const TextureConversion& conversion : converted)
        textures.push_back(&*conversion.texture);
    for (auto _ : state) {
        auto shared = SharePalettes(textures, 98);
        benchmark::DoNotOptimize(shared);
    }
}

// The search for the fewest palettes that keep the colours, before the sharing itself.
void BM_FewestOf98Palettes(benchmark::State& state) {
    std::vector<TextureConversion> converted =
        ConvertTextureFiles(TwoHundredTextures().paths, false);
    std::vector<const ConvertedTexture*> textures;
    for (const TextureConversion& conversion : converted)
        textures.push_back(&*conversion.texture);
    // Keeps the result of the last iteration for the counter below.
    int fewest = 0;
    for (auto _ : state)
        fewest = FewestSharedPalettes(textures, 98);
    state.counters["palettes"] = fewest;
}

// Real time is what counts here, as the CPU time of this process would miss the decoding in child
// processes. One iteration converts all 200 textures, so the target reads as 2000 ms.
BENCHMARK(BM_Convert200Textures)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Share98Palettes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FewestOf98Palettes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
