#pragma once

#include "formats/textures/pid_directory.h"
#include "support/bitmap_writer.h"

#include <gtest/gtest.h>
#include <vector>

namespace ardunel::test {

struct ImageLevelPixels {
    int width;
    int height;
    std::vector<uint8_t> pixels;
};

// The mip levels a texture should get: the image itself, then halves by point sampling until a
// side is below 16.
inline std::vector<ImageLevelPixels> ExpectedChain(const TestBitmap& bitmap, bool mipmaps = true) {
    std::vector<ImageLevelPixels> chain{{bitmap.width, bitmap.height, bitmap.pixels}};
    while (mipmaps && chain.back().width >= 16 && chain.back().height >= 16) {
        const ImageLevelPixels& last = chain.back();
        ImageLevelPixels half{last.width / 2, last.height / 2, {}};
        for (int r = 0; r < half.height; ++r)
            for (int c = 0; c < half.width; ++c)
                half.pixels.push_back(last.pixels[static_cast<size_t>(2 * r) * last.width + 2 * c]);
        chain.push_back(std::move(half));
    }
    return chain;
}

// The pixels of an entry as the SWP holds them.
inline std::vector<uint8_t> EntryPixels(const std::vector<uint8_t>& swp, const PidEntry& entry) {
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < entry.height; ++y) {
        size_t row = size_t{entry.swpOffset} + size_t{y} * entry.pitch;
        for (uint32_t x = 0; x < entry.width; ++x)
            pixels.push_back(row + x < swp.size() ? swp[row + x] : 0);
    }
    return pixels;
}

// The entries of one texture, in directory order.
inline std::vector<PidEntry> EntriesOf(const PidDirectory& directory, TextureId id) {
    std::vector<PidEntry> entries;
    for (const PidEntry& entry : directory.entries)
        if (entry.id == id && !IsPackingRecord(entry))
            entries.push_back(entry);
    return entries;
}

// Each entry of `id` shows the next level of `chain` in the SWP.
inline void ExpectTextureInSwp(const PidDirectory& directory, const std::vector<uint8_t>& swp,
                               TextureId id, const std::vector<ImageLevelPixels>& chain) {
    std::vector<PidEntry> entries = EntriesOf(directory, id);
    ASSERT_EQ(entries.size(), chain.size()) << "texture " << id;
    for (size_t i = 0; i < chain.size(); ++i) {
        SCOPED_TRACE("texture " + std::to_string(id) + " level " + std::to_string(i));
        EXPECT_EQ(entries[i].width, static_cast<uint32_t>(chain[i].width));
        EXPECT_EQ(entries[i].height, static_cast<uint32_t>(chain[i].height));
        EXPECT_LE(EntryExtent(entries[i]), static_cast<int64_t>(swp.size()));
        EXPECT_EQ(EntryPixels(swp, entries[i]), chain[i].pixels);
    }
}

// No two entries share a byte of the SWP.
inline void ExpectNoOverlap(const PidDirectory& directory, size_t swpSize) {
    std::vector<int> owner(swpSize, -1);
    for (size_t e = 0; e < directory.entries.size(); ++e) {
        const PidEntry& entry = directory.entries[e];
        if (IsPackingRecord(entry))
            continue;
        ASSERT_LE(EntryExtent(entry), static_cast<int64_t>(swpSize)) << "entry " << e;
        for (uint32_t y = 0; y < entry.height; ++y) {
            for (uint32_t x = 0; x < entry.width; ++x) {
                size_t at = size_t{entry.swpOffset} + size_t{y} * entry.pitch + x;
                ASSERT_EQ(owner[at], -1) << "entries " << owner[at] << " and " << e << " overlap";
                owner[at] = static_cast<int>(e);
            }
        }
    }
}

} // namespace ardunel::test
