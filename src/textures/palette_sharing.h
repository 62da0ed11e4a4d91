#pragma once

#include "formats/textures/pid_directory.h"
#include "textures/texture_convert.h"

#include <optional>
#include <span>
#include <vector>

namespace ardunel {

// Converted textures made again so that they use at most `palettes` palettes: textures of
// similar colours are put together (k-means over coarse colour histograms) and each group is
// reduced to one palette it shares.
struct SharedPalettes {
    std::vector<ConvertedTexture> textures; // in the order given
    std::vector<int> groupOf;               // each texture's palette, from 0
    int groups = 0;
};

// Nothing when the quantiser fails. `palettes` is at least 1.
std::optional<SharedPalettes> SharePalettes(std::span<const ConvertedTexture* const> textures,
                                            int palettes);

// How much a texture's colour error may grow when it shares a palette, on the scale of
// ConvertedTexture::colourError (mean squared error per channel): a root-mean-square step of
// under three levels in each channel.
inline constexpr double kSharedErrorAllowance = 8.0;

// The fewest palettes, at most `most`, that the textures can share with every texture's colour
// error at most kSharedErrorAllowance above what it has with a palette of its own, or `most`
// when none that few do. The errors are estimated on a sample of each texture's pixels, grouped
// as SharePalettes groups them.
int FewestSharedPalettes(std::span<const ConvertedTexture* const> textures, int most);

// A texture made again to use one of a level's palettes, and which.
struct LevelPaletteChoice {
    ConvertedTexture texture;
    size_t palette = 0; // index in the level's texture directory
};

// The image reduced to each of the palettes in turn; the one with the least colour error, the
// first of equals. Nothing when no palette can take the image.
std::optional<LevelPaletteChoice> BestLevelPalette(const RgbaImage& image,
                                                   std::span<const PidPalette> palettes);

} // namespace ardunel
