#pragma once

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

} // namespace ardunel
