/*
 * Puts textures of similar colours into groups and reduces each group to one palette. Each texture
 * becomes a coarse colour histogram; Group clusters the histograms, and QuantiseTogether makes the
 * shared palette of each cluster. FewestSharedPalettes tries group counts on small pixel samples
 * to find a count that keeps errors low, and SharePalettes then does the work on the full images.
 * Both use the same histograms and the same repeatable grouping, so an estimate applies to the
 * groups that are really made. BestLevelPalette stands apart: it fits one image to palettes that
 * already exist.
 */
#include "textures/palette_sharing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <limits>
#include <thread>

namespace ardunel {

namespace {

// Four levels per channel: enough to tell a green texture from a brown one, few enough that
// grouping hundreds of textures costs nothing.
constexpr int kLevels = 4;
constexpr int kBins = kLevels * kLevels * kLevels;
// A fixed number of rounds bounds the work; there is no test for the groups having settled.
constexpr int kRounds = 12;

using Histogram = std::array<double, kBins>;

// The share of the opaque pixels in each coarse colour.
Histogram ColoursOf(const RgbaImage& image) {
    // Shares rather than counts make a small and a large texture of the same colours compare as
    // equal.
    Histogram histogram{};
    double counted = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        if (image.rgba[i + 3] < 128)
            continue;
        // Each channel falls to a level from 0 to 3 and the three form a base-4 number: red 200,
        // green 100, blue 30 give levels 3, 1, 0 and bin 3 * 16 + 1 * 4 + 0 = 52.
        const int bin = (image.rgba[i] * kLevels / 256) * kLevels * kLevels +
                        (image.rgba[i + 1] * kLevels / 256) * kLevels +
                        image.rgba[i + 2] * kLevels / 256;
        histogram[size_t(bin)] += 1;
        counted += 1;
    }
    // A texture without opaque pixels keeps an all-zero histogram instead of dividing by zero.
    if (counted > 0)
        for (double& share : histogram)
            share /= counted;
    return histogram;
}

// The squared distance, which orders pairs just as the true distance would without a square root.
// Identical histograms give 0; two textures of one colour each, in different bins, give 1 + 1 = 2.
double Distance(const Histogram& a, const Histogram& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return sum;
}

// The first centre is the first texture, each next one the texture farthest from the centres so
// far: the same grouping on every run.
std::vector<Histogram> FirstCentres(const std::vector<Histogram>& colours, size_t groups) {
    // Needs at least one texture, as front() on an empty list is undefined.
    std::vector<Histogram> centres = {colours.front()};
    std::vector<double> nearest(colours.size(), std::numeric_limits<double>::max());
    while (centres.size() < groups) {
        size_t farthest = 0;
        for (size_t i = 0; i < colours.size(); ++i) {
            // nearest already holds the minimum over the older centres, so comparing with the
            // newest one is enough.
            nearest[i] = std::min(nearest[i], Distance(colours[i], centres.back()));
            if (nearest[i] > nearest[farthest])
                farthest = i;
        }
        // When there are fewer distinct histograms than groups, the distances all reach 0 and
        // texture 0 is added again. The result still has `groups` centres, but some groups may end
        // up empty.
        centres.push_back(colours[farthest]);
    }
    return centres;
}

// K-means: assign each texture to its nearest centre, move each centre to the mean of its members,
// repeat. Ties go to the lower centre, which keeps the result repeatable. The returned numbers lie
// below `groups`, which must be at least 1, and some of them may be unused.
std::vector<int> Group(const std::vector<Histogram>& colours, size_t groups) {
    std::vector<Histogram> centres = FirstCentres(colours, groups);
    std::vector<int> groupOf(colours.size(), 0);
    for (int round = 0; round < kRounds; ++round) {
        for (size_t i = 0; i < colours.size(); ++i) {
            size_t best = 0;
            for (size_t c = 1; c < centres.size(); ++c)
                if (Distance(colours[i], centres[c]) < Distance(colours[i], centres[best]))
                    best = c;
            groupOf[i] = int(best);
        }
        std::vector<Histogram> sums(centres.size(), Histogram{});
        std::vector<double> members(centres.size(), 0);
        for (size_t i = 0; i < colours.size(); ++i) {
            for (size_t b = 0; b < kBins; ++b)
                sums[size_t(groupOf[i])][b] += colours[i][b];
            members[size_t(groupOf[i])] += 1;
        }
        // A group without members keeps its old centre, since its mean would divide by zero.
        for (size_t c = 0; c < centres.size(); ++c)
            if (members[c] > 0)
                for (size_t b = 0; b < kBins; ++b)
                    centres[c][b] = sums[c][b] / members[c];
    }
    return groupOf;
}

// At most this many pixels of a texture are looked at to estimate its error.
constexpr size_t kSamplePixels = 1024;

// Evenly spread pixels of the image, as one row.
RgbaImage SampleOf(const RgbaImage& image) {
    const size_t pixels = image.rgba.size() / 4;
    // Rounded up so that the sample stays within the limit: 3000 pixels give a step of 4023 / 1024
    // = 3 and 1000 samples, where a step of 2 would take 1500.
    const size_t step = std::max<size_t>(1, (pixels + kSamplePixels - 1) / kSamplePixels);
    RgbaImage sample;
    for (size_t i = 0; i < pixels; i += step)
        sample.rgba.insert(sample.rgba.end(), image.rgba.begin() + long(i * 4),
                           image.rgba.begin() + long(i * 4 + 4));
    sample.width = int(sample.rgba.size() / 4);
    sample.height = 1;
    return sample;
}

// The estimated error of each texture when the textures share `groups` palettes; nothing when
// the quantiser fails.
std::optional<std::vector<double>> SharedErrors(const std::vector<Histogram>& colours,
                                                const std::vector<RgbaImage>& samples,
                                                size_t groups) {
    const std::vector<int> groupOf = Group(colours, groups);
    std::vector<std::vector<size_t>> members(groups);
    for (size_t i = 0; i < samples.size(); ++i)
        members[size_t(groupOf[i])].push_back(i);
    std::vector<double> errors(samples.size(), 0.0);
    std::atomic<bool> failed{false};
    // Each group is quantised on its own, several at a time.
    std::atomic<size_t> next{0};
    // The atomic counter hands each group to one thread, and a texture belongs to one group, so
    // the threads write different elements of errors and need no lock.
    auto work = [&] {
        for (size_t group = next++; group < groups; group = next++) {
            std::vector<const RgbaImage*> images;
            for (size_t i : members[group])
                images.push_back(&samples[i]);
            if (images.empty())
                continue;
            auto made = QuantiseTogether(images);
            if (!made) {
                failed = true;
                continue;
            }
            // Results are matched to textures by position, so images must stay in the order of
            // members[group].
            for (size_t m = 0; m < members[group].size(); ++m)
                errors[members[group][m]] = (*made)[m].colourError;
        }
    };
    // The calling thread works too, hence the minus one: 8 hardware threads give 3 helpers. An
    // unknown count is reported as 0, which is raised to 1 and gives none.
    const size_t helpers =
        std::min<size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u) - 1, groups);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < helpers; ++i)
        threads.emplace_back(work);
    work();
    // The workers refer to local variables, so they must finish before this function returns or
    // reads the results.
    for (std::thread& thread : threads)
        thread.join();
    if (failed)
        return std::nullopt;
    return errors;
}

} // namespace

int FewestSharedPalettes(std::span<const ConvertedTexture* const> textures, int most) {
    // More palettes than textures would gain nothing. An empty list gives 1.
    most = std::clamp(most, 1, std::max<int>(1, int(textures.size())));
    std::vector<Histogram> colours;
    std::vector<RgbaImage> samples;
    for (const ConvertedTexture* texture : textures) {
        colours.push_back(ColoursOf(texture->source));
        samples.push_back(SampleOf(texture->source));
    }
    std::vector<double> allowed;
    for (const RgbaImage& sample : samples) {
        // The limit comes from the same sample that the shared error is measured on, so the two
        // are comparable.
        std::optional<ConvertedTexture> own = QuantiseImage(sample);
        if (!own)
            return most;
        allowed.push_back(own->colourError + kSharedErrorAllowance);
    }
    auto keepsErrorsLow = [&](int groups) {
        std::optional<std::vector<double>> errors = SharedErrors(colours, samples, size_t(groups));
        // A quantiser failure counts as too few palettes, which sends the search upwards.
        if (!errors)
            return false;
        for (size_t i = 0; i < errors->size(); ++i)
            if ((*errors)[i] > allowed[i])
                return false;
        return true;
    };
    // More palettes keep errors lower, nearly always: a search halving the range finds the
    // fewest in a few groupings.
    int low = 1;
    int high = most;
    // With most = 8 and 3 palettes enough, it tries 4 (fits), 2 (does not) and 3 (fits), then
    // returns 3. `most` itself is not tried; it is what remains when the smaller counts fail.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (keepsErrorsLow(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

std::optional<SharedPalettes> SharePalettes(std::span<const ConvertedTexture* const> textures,
                                            int palettes) {
    SharedPalettes shared;
    // Must come before the clamp and the grouping, which both need at least one texture.
    if (textures.empty())
        return shared;
    std::vector<Histogram> colours;
    for (const ConvertedTexture* texture : textures)
        colours.push_back(ColoursOf(texture->source));
    const size_t groups = std::clamp<size_t>(size_t(std::max(palettes, 1)), 1, textures.size());
    std::vector<int> groupOf = Group(colours, groups);

    shared.textures.resize(textures.size());
    shared.groupOf.assign(textures.size(), 0);
    for (size_t group = 0; group < groups; ++group) {
        std::vector<size_t> members;
        std::vector<const RgbaImage*> images;
        for (size_t i = 0; i < textures.size(); ++i)
            if (groupOf[i] == int(group)) {
                members.push_back(i);
                images.push_back(&textures[i]->source);
            }
        // Empty groups take no number, so palettes are numbered without gaps: if groups 0 and 2
        // have members and 1 has none, they become 0 and 1.
        if (members.empty())
            continue;
        auto made = QuantiseTogether(images);
        if (!made)
            return std::nullopt;
        for (size_t m = 0; m < members.size(); ++m) {
            shared.textures[members[m]] = std::move((*made)[m]);
            shared.groupOf[members[m]] = shared.groups;
        }
        ++shared.groups;
    }
    return shared;
}

std::optional<LevelPaletteChoice> BestLevelPalette(const RgbaImage& image,
                                                   std::span<const PidPalette> palettes) {
    std::optional<LevelPaletteChoice> best;
    for (size_t i = 0; i < palettes.size(); ++i) {
        const PidPalette& palette = palettes[i];
        auto colours =
            std::span(palette.colours)
                .first(std::min<size_t>(palette.colours.size(), size_t{palette.count} * 4));
        // A palette that the quantiser cannot use is passed over, and the others are still tried.
        std::optional<ConvertedTexture> made = QuantiseToPalette(image, colours);
        if (made && (!best || made->colourError < best->texture.colourError))
            best = LevelPaletteChoice{std::move(*made), i};
    }
    return best;
}

} // namespace ardunel
