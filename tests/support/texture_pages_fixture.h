#pragma once

#include "formats/textures/pid_directory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ardunel::test {

// A texture directory with entries of every kind a page may hold, and page bytes for it, for the
// page picture tests and the seed of the pages fuzz target (tools/write_fuzz_seeds.cpp).
// Header-only, so that the tool shares it.

inline constexpr uint32_t kBlock = 0x20000;

inline PidPalette Palette(uint32_t count, uint32_t seed) {
    PidPalette palette;
    palette.count = count;
    for (uint32_t i = 0; i < count * 4; ++i)
        palette.colours.push_back(static_cast<uint8_t>(i * 37 + seed * 101));
    return palette;
}

inline PidEntry Entry(uint32_t offset, uint32_t width, uint32_t height, uint32_t pitch,
                      int32_t palette, TextureId id) {
    PidEntry entry;
    entry.swpOffset = offset;
    entry.width = width;
    entry.height = height;
    entry.pitch = pitch;
    entry.bitsPerPixel = 8;
    entry.paletteIndex = palette;
    entry.id = id;
    return entry;
}

// Entries of every kind a page may hold, in two and a half blocks of pages.
inline PidDirectory MixedDirectory() {
    PidDirectory directory;
    directory.palettes = {Palette(256, 1), Palette(4, 2)};
    auto& e = directory.entries;
    e.push_back(Entry(8, 64, 32, 512, 0, 1));                   // left page of block 0
    e.push_back(Entry(256 + 16 * 512 + 64, 32, 32, 512, 1, 2)); // right page, four colours
    e.back().transparency = pid::kTransparentEntryZero;
    e.push_back(Entry(kBlock + 200 * 512 + 40, 16, 16, 512, -1, 3)); // no palette: grey
    e.push_back(Entry(kBlock + 100 * 512, 128, 8, 256, 0, 4));       // another layout's pitch
    e.push_back(Entry(kBlock + 240, 32, 8, 512, 0, 5));              // across the page edge
    e.push_back(Entry(2 * kBlock + 512 * 3, 8, 8, 512, 0, 6));       // in the partial block
    e.push_back(Entry(16, 16, 16, 512, 0, 7));                       // over entry 1's corner
    e.push_back(MakePackingRecord(0, 4));
    return directory;
}

// Page bytes that differ from their neighbours, so that a picture drawn from the wrong place shows.
inline std::vector<uint8_t> PatternPages(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 512);
    return bytes;
}

} // namespace ardunel::test
