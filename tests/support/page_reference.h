/*
 * Draws one texture page slowly and directly, as a yardstick for comparing page pictures. Draw
 * visits every pixel of each entry that is not a packing record, keeps those whose byte offset
 * falls on the wanted page and colours them through Colour. It then fills what stayed untouched
 * and lays outlines on top, an order that keeps them visible. FirstDifference compares the outcome
 * with another picture.
 */
#pragma once

#include "formats/bitmaps/image_decode.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/pid_layout.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ardunel::test {

// A page picture worked out pixel by pixel from the directory and the pages' bytes, the plain
// way: every byte of every texture entry goes to its page and place, coloured from its entry's
// palette; the rest is the free-space checkerboard; rectangles get their outline last.
struct PageReference {
    static constexpr int kSide = 256;
    // A block is 256 rows of 512 bytes, which holds two pages side by side: the left 256 bytes of
    // each row belong to the even page, the right 256 to the odd one.
    static constexpr int64_t kBlock = 0x20000;

    static std::array<uint8_t, 4> Colour(const PidDirectory& directory, const PidEntry& entry,
                                         uint8_t value) {
        // Without a usable palette the byte itself becomes a grey level.
        if (entry.paletteIndex < 0 ||
            static_cast<size_t>(entry.paletteIndex) >= directory.palettes.size())
            return {value, value, value, 255};
        const PidPalette& palette = directory.palettes[static_cast<size_t>(entry.paletteIndex)];
        // A value past the palette's end is opaque black, and the check keeps the lookup below
        // inside the colours.
        if (value >= palette.count)
            return {0, 0, 0, 255};
        const size_t at = size_t{value} * 4;
        const bool clear = entry.transparency == pid::kTransparentEntryZero && value == 0;
        return {palette.colours[at + 2], palette.colours[at + 1], palette.colours[at],
                static_cast<uint8_t>(clear ? 0 : 255)};
    }

    static RgbaImage Draw(const PidDirectory& directory, const std::vector<uint8_t>& swp,
                          int64_t page, bool outline, std::array<uint8_t, 4> dark,
                          std::array<uint8_t, 4> light, std::array<uint8_t, 4> edge) {
        RgbaImage image{kSide, kSide, std::vector<uint8_t>(kSide * kSide * 4)};
        std::vector<bool> drawn(kSide * kSide);
        auto put = [&](int x, int y, std::array<uint8_t, 4> c) {
            for (int k = 0; k < 4; ++k)
                image.rgba[static_cast<size_t>((y * kSide + x) * 4 + k)] =
                    c[static_cast<size_t>(k)];
        };
        struct Box {
            int x, y, w, h;
        };
        std::vector<Box> boxes;
        for (const PidEntry& entry : directory.entries) {
            if (IsPackingRecord(entry))
                continue;
            for (uint32_t r = 0; r < entry.height; ++r)
                for (uint32_t c = 0; c < entry.width; ++c) {
                    // Widened to 64 bits so that large offsets cannot wrap. With swpOffset 300 and
                    // pitch 512, r = 1 and c = 0 give 812: column 300 lies on page 1, at x = 44
                    // and, since rows run bottom up, y = 254.
                    const int64_t offset = int64_t{entry.swpOffset} + int64_t{r} * entry.pitch + c;
                    const int64_t column = offset % kBlock % 512;
                    if (offset / kBlock * 2 + (column >= 256 ? 1 : 0) != page)
                        continue;
                    const int x = static_cast<int>(column % 256);
                    const int y = kSide - 1 - static_cast<int>(offset % kBlock / 512);
                    put(x, y, Colour(directory, entry, swp.at(static_cast<size_t>(offset))));
                    drawn[static_cast<size_t>(y * kSide + x)] = true;
                }
            // Only an entry that forms a whole rectangle on this page gets an outline: its pitch
            // must equal the block's row and it may not cross the page's edge. Column 250 with
            // width 10 reaches 260 and is left out.
            const int64_t first = entry.swpOffset;
            const int64_t column = first % kBlock % 512;
            const int64_t row = first % kBlock / 512;
            if (entry.pitch == 512 && first / kBlock * 2 + (column >= 256 ? 1 : 0) == page &&
                column % 256 + entry.width <= 256 && row + entry.height <= 256)
                boxes.push_back({static_cast<int>(column % 256),
                                 static_cast<int>(kSide - row - entry.height),
                                 static_cast<int>(entry.width), static_cast<int>(entry.height)});
        }
        // Squares of 8 pixels alternate, starting dark at (0, 0) and light at (8, 0).
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (!drawn[static_cast<size_t>(y * kSide + x)])
                    put(x, y, (x / 8 + y / 8) % 2 == 0 ? dark : light);
        // Where boxes overlap, the later entry's edge is the one that stays.
        for (const Box& box : outline ? boxes : std::vector<Box>{})
            for (int y = box.y; y < box.y + box.h; ++y)
                for (int x = box.x; x < box.x + box.w; ++x)
                    if (x == box.x || y == box.y || x == box.x + box.w - 1 ||
                        y == box.y + box.h - 1)
                        put(x, y, edge);
        return image;
    }
};

// The first pixel where two pictures differ, for a readable failure; -1 when they are equal.
inline int64_t FirstDifference(const RgbaImage& a, const RgbaImage& b) {
    // Different sizes also give 0, the same answer as a difference in the first pixel.
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size())
        return 0;
    // Four bytes make a pixel, so a difference at byte 9 reports pixel 2.
    for (size_t i = 0; i < a.rgba.size(); ++i)
        if (a.rgba[i] != b.rgba[i])
            return static_cast<int64_t>(i / 4);
    return -1;
}

} // namespace ardunel::test
