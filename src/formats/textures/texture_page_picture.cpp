/*
 * Turns texture directory entries and raw SWP bytes into pictures of 256 x 256 pages. Work goes in
 * two stages: the layout pass needs the directory and the SWP length alone, sorts entries into
 * placed and damaged, and lists under each block the entries that touch it; the painter then reads
 * one block at a time and visits that block's list. Both stages clip entries with the same row and
 * byte spans, so the used-byte counts and the drawn pixels agree. A layout holds indices into the
 * directory it was made from, so the two must be used together unchanged.
 */
#include "formats/textures/texture_page_picture.h"

#include "formats/textures/level_texture_image.h"
#include "formats/textures/pid_layout.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <numeric>

namespace ardunel {

namespace {

// Entries may overlap (a directory changed by other tools), but pixels far beyond what the
// pages hold mean a damaged directory, whose drawing would cost without end.
constexpr int64_t kOverlapAllowance = 4;

struct Span {
    int64_t first;
    int64_t end; // one past the last
};

// C++ division rounds towards zero, which is wrong for the negative distances RowsWithin gets when
// an entry starts after the range does: -412 / 512 gives 0, whereas the floor is -1. The divisor
// must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Where a byte of the pages lies: its page and its place in that page's picture.
struct BytePlace {
    int64_t page;
    int x;
    int y;
};

// The offset must not be negative. Offset 132908 is 1836 bytes into block 1, so column 300 and row
// 3: page 3, x 44, and y 252 because stored rows run bottom up.
BytePlace PlaceOf(int64_t offset) {
    const int64_t inBlock = offset % kSwpBlockSize;
    const int64_t column = inBlock % kPagePitch;
    const int64_t row = inBlock / kPagePitch;
    return {offset / kSwpBlockSize * 2 + (column >= kPageSize ? 1 : 0),
            static_cast<int>(column % kPageSize), static_cast<int>(kPageSize - 1 - row)};
}

// The rows of a checked entry that have a byte in [start, end).
Span RowsWithin(const PidEntry& entry, int64_t start, int64_t end) {
    // A row counts when its end lies past start and its first byte before end. With offset 130560,
    // pitch 512, width 100, height 4 and the range 131072 to 262144, first is floor(412 / 512) + 1
    // = 1 and last is min(3, 256) = 3, so rows 1 to 3 remain.
    const int64_t offset = entry.swpOffset;
    const int64_t pitch = entry.pitch;
    const int64_t width = entry.width;
    const int64_t first = std::max<int64_t>(0, FloorDiv(start - offset - width, pitch) + 1);
    const int64_t last = std::min<int64_t>(entry.height - 1, FloorDiv(end - 1 - offset, pitch));
    // An entry that misses the range can have last below first; the max then yields an empty span.
    return {first, std::max(first, last + 1)};
}

// The bytes of one row of an entry inside [start, end).
Span RowBytesWithin(const PidEntry& entry, int64_t row, int64_t start, int64_t end) {
    const int64_t rowStart = int64_t{entry.swpOffset} + row * int64_t{entry.pitch};
    const int64_t first = std::max(rowStart, start);
    return {first, std::max(first, std::min(rowStart + int64_t{entry.width}, end))};
}

std::string Format(const char* format, auto... args) {
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, args...);
    return buffer;
}

// Later arithmetic leans on these bounds: a width of at least 1 and a pitch no smaller make the
// pitch positive, so RowsWithin never divides by 0 for a drawable entry, and the rows of one entry
// never overlap each other.
bool IsDrawable(const PidEntry& entry) {
    return entry.width > 0 && entry.height > 0 && entry.width <= kMaxDecodedSide &&
           entry.height <= kMaxDecodedSide && entry.pitch >= entry.width;
}

TexturePagesResult Problem(TexturePagesProblem problem, std::string detail) {
    return {std::nullopt, problem, std::move(detail)};
}

// Nothing when the drawable entries together cover no more than the allowance.
std::optional<TexturePagesResult> CheckPiling(const PidDirectory& directory, uint64_t swpSize) {
    int64_t pixels = 0;
    // A partial last block counts whole. A one-block SWP allows 4 * 131072 = 524288 bytes, which
    // eight 256 x 256 entries reach exactly and a ninth exceeds; for an empty SWP the allowance is
    // 0.
    const int64_t allowance =
        kOverlapAllowance * static_cast<int64_t>(RoundUpToBlock(static_cast<int64_t>(swpSize)));
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const PidEntry& entry = directory.entries[i];
        if (IsPackingRecord(entry) || !IsDrawable(entry))
            continue;
        pixels += int64_t{entry.width} * entry.height;
        if (pixels > allowance)
            return Problem(TexturePagesProblem::DamagedDirectory,
                           Format("the texture entries up to entry %zu cover %" PRId64
                                  " bytes, far more than the texture pages hold",
                                  i, pixels));
    }
    return std::nullopt;
}

// The entry's first byte belongs to its bottom row, so PlaceOf gives the bottom-left corner; a
// rectangle's y is moved up to its top row. A 64-high rectangle starting in row 0 has first.y 255
// and gets y = 256 - 0 - 64 = 192.
PagedEntry PlaceEntry(size_t index, const PidEntry& entry, bool damaged) {
    const BytePlace first = PlaceOf(entry.swpOffset);
    const int64_t row = kPageSize - 1 - first.y;
    PagedEntry placed{index, first.page, first.x, first.y, false, damaged};
    placed.rectangle = entry.pitch == kPagePitch && first.x + int64_t{entry.width} <= kPageSize &&
                       row + int64_t{entry.height} <= kPageSize;
    if (placed.rectangle)
        placed.y = static_cast<int>(kPageSize - row - entry.height);
    return placed;
}

// Lists the entry under every block one of its existing rows touches. A row is shorter than a
// block, so it touches one or two, and rows come in order of their blocks.
void ListUnderBlocks(TexturePagesLayout& layout, const PidEntry& entry, uint32_t placed) {
    const auto size = static_cast<int64_t>(layout.swpSize);
    for (int64_t row = 0; row < entry.height; ++row) {
        const int64_t start = int64_t{entry.swpOffset} + row * int64_t{entry.pitch};
        // Row starts only grow, so no later row can have a byte inside the pages either.
        if (start >= size)
            break;
        const int64_t last = std::min(start + entry.width, size) - 1;
        // When both ends fall in one block, the second pass finds the entry already listed.
        // Comparing with the last index is enough, because one entry is listed completely before
        // the next.
        for (int64_t block : {start / kSwpBlockSize, last / kSwpBlockSize}) {
            auto& listed = layout.entriesOfBlock[static_cast<size_t>(block)];
            if (listed.empty() || listed.back() != placed)
                listed.push_back(placed);
        }
    }
}

// Marks in `covered` (one byte per byte of the block) what the block's entries cover.
void CoverBlock(const PidDirectory& directory, const TexturePagesLayout& layout, int64_t block,
                std::vector<uint8_t>& covered) {
    std::fill(covered.begin(), covered.end(), 0);
    const int64_t start = block * kSwpBlockSize;
    const int64_t end = std::min(start + kSwpBlockSize, static_cast<int64_t>(layout.swpSize));
    for (uint32_t placed : layout.entriesOfBlock[static_cast<size_t>(block)]) {
        const PidEntry& entry = directory.entries[layout.entries[placed].entry];
        const Span rows = RowsWithin(entry, start, end);
        for (int64_t row = rows.first; row < rows.end; ++row) {
            const Span bytes = RowBytesWithin(entry, row, start, end);
            // Set, not added to, so a byte under several entries counts once.
            std::fill(covered.begin() + (bytes.first - start),
                      covered.begin() + (bytes.end - start), uint8_t{1});
        }
    }
}

// Needs entriesOfBlock complete. Covers one block at a time in a reused buffer and splits the
// marks by column: of each 512, the first 256 belong to the left page and the rest to the right.
void CountUsedBytes(const PidDirectory& directory, TexturePagesLayout& layout) {
    std::vector<uint8_t> covered(static_cast<size_t>(kSwpBlockSize));
    for (int64_t block = 0; block < layout.pageCount / 2; ++block) {
        if (layout.entriesOfBlock[static_cast<size_t>(block)].empty())
            continue;
        CoverBlock(directory, layout, block, covered);
        int64_t halves[2] = {0, 0};
        for (size_t at = 0; at < covered.size(); ++at)
            halves[(at % kPagePitch) >= kPageSize ? 1 : 0] += covered[at];
        layout.usedBytes[static_cast<size_t>(block * 2)] = halves[0];
        layout.usedBytes[static_cast<size_t>(block * 2 + 1)] = halves[1];
    }
}

using Rgba = std::array<uint8_t, 4>;

void Put(RgbaImage& image, int x, int y, const Rgba& colour) {
    std::copy(colour.begin(), colour.end(),
              image.rgba.begin() + (static_cast<ptrdiff_t>(y) * image.width + x) * 4);
}

// Draws the bytes of `entry` that lie in `page` (whose block starts at `blockStart` and is
// held in `block` up to `blockEnd`, the end of the pages when they end in it), marking the
// pixels drawn.
void DrawEntry(const PidDirectory& directory, const PidEntry& entry, int64_t page,
               int64_t blockStart, int64_t blockEnd, const std::vector<uint8_t>& block,
               RgbaImage& image, std::vector<uint8_t>& drawn) {
    const PidPalette* palette = HasPalette(directory, entry.paletteIndex)
                                    ? &directory.palettes[static_cast<size_t>(entry.paletteIndex)]
                                    : nullptr;
    const bool transparent = entry.transparency == pid::kTransparentEntryZero;
    const Span rows = RowsWithin(entry, blockStart, blockEnd);
    for (int64_t row = rows.first; row < rows.end; ++row) {
        const Span bytes = RowBytesWithin(entry, row, blockStart, blockEnd);
        for (int64_t offset = bytes.first; offset < bytes.end; ++offset) {
            const BytePlace place = PlaceOf(offset);
            // The span is clipped to the block, not to the page, so a row can also hold bytes of
            // the neighbouring page.
            if (place.page != page)
                continue;
            const uint8_t value = block[static_cast<size_t>(offset - blockStart)];
            const size_t pixel = static_cast<size_t>(place.y) * kPageSize + place.x;
            uint8_t* rgba = image.rgba.data() + pixel * 4;
            if (palette != nullptr)
                PutPaletteColour(*palette, value, transparent, rgba);
            else
                Put(image, place.x, place.y, {value, value, value, 255});
            // Marked even when the colour is transparent, or DrawFreeSpace would cover the pixel
            // with the checkerboard.
            drawn[pixel] = 1;
        }
    }
}

// Together with the entries' own pixels this sets every pixel of the picture, so the reused image
// needs no clearing between pages. The parity of the cell's column plus row picks the shade: pixel
// (8, 0) gives 1 and is light, (8, 8) gives 2 and is dark.
void DrawFreeSpace(RgbaImage& image, const std::vector<uint8_t>& drawn) {
    for (int y = 0; y < kPageSize; ++y)
        for (int x = 0; x < kPageSize; ++x)
            if (drawn[static_cast<size_t>(y) * kPageSize + x] == 0)
                Put(image, x, y,
                    ((x / TexturePage::kCellSize + y / TexturePage::kCellSize) & 1) != 0
                        ? kFreeLight
                        : kFreeDark);
}

// Puts `colour` on every pixel of `inside` that has a side on the picture's edge or on a pixel
// outside, so that any shape, a rectangle cut off by the end of the pages too, gets its outline.
void DrawShapeOutline(RgbaImage& image, const std::vector<uint8_t>& inside, const Rgba& colour) {
    // Points off the picture count as outside, which makes shape pixels on its edge part of the
    // outline and keeps the neighbour tests within the array.
    auto in = [&inside](int x, int y) {
        return x >= 0 && y >= 0 && x < kPageSize && y < kPageSize &&
               inside[static_cast<size_t>(y) * kPageSize + x] != 0;
    };
    for (int y = 0; y < kPageSize; ++y)
        for (int x = 0; x < kPageSize; ++x)
            if (in(x, y) && !(in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1)))
                Put(image, x, y, colour);
}

// The rectangle must lie wholly in the image, as Put checks no bounds; PlaceEntry's rectangle test
// ensures this.
void DrawOutline(RgbaImage& image, int left, int top, int width, int height) {
    const int right = left + width - 1;
    const int bottom = top + height - 1;
    for (int x = left; x <= right; ++x) {
        Put(image, x, top, kOutlineColour);
        Put(image, x, bottom, kOutlineColour);
    }
    for (int y = top; y <= bottom; ++y) {
        Put(image, left, y, kOutlineColour);
        Put(image, right, y, kOutlineColour);
    }
}

} // namespace

int64_t TexturePagesLayout::UsedTotal() const {
    return std::accumulate(usedBytes.begin(), usedBytes.end(), int64_t{0});
}

TexturePagesResult LayOutTexturePages(const PidDirectory& directory, uint64_t swpSize) {
    if (auto problem = CheckPiling(directory, swpSize))
        return std::move(*problem);
    TexturePagesLayout layout;
    layout.swpSize = swpSize;
    // A 200000-byte SWP rounds up to 262144 bytes, hence 2 blocks and 4 pages.
    const int64_t blocks = RoundUpToBlock(static_cast<int64_t>(swpSize)) / kSwpBlockSize;
    layout.pageCount = blocks * 2;
    layout.usedBytes.assign(static_cast<size_t>(layout.pageCount), 0);
    layout.entriesOfBlock.resize(static_cast<size_t>(blocks));
    for (size_t i = 0; i < directory.entries.size(); ++i) {
        const PidEntry& entry = directory.entries[i];
        if (IsPackingRecord(entry))
            continue;
        if (!IsDrawable(entry)) {
            layout.damaged.push_back({i, EntryDamage::BadShape, 0});
            continue;
        }
        // Positive when the entry needs more bytes than exist. Such an entry is reported as
        // damaged and, if its first byte exists, still placed.
        const int64_t past = EntryExtent(entry) - static_cast<int64_t>(swpSize);
        if (past > 0)
            layout.damaged.push_back({i, EntryDamage::PastEnd, past});
        if (entry.swpOffset >= swpSize)
            continue;
        const auto placed = static_cast<uint32_t>(layout.entries.size());
        layout.entries.push_back(PlaceEntry(i, entry, past > 0));
        ListUnderBlocks(layout, entry, placed);
    }
    CountUsedBytes(directory, layout);
    return {std::move(layout), TexturePagesProblem::None, {}};
}

TexturePagePainter::TexturePagePainter(const PidDirectory& directory,
                                       const TexturePagesLayout& layout, SwpFile& pages)
    : directory_(directory), layout_(layout), pages_(pages),
      block_(static_cast<size_t>(kSwpBlockSize)), drawn_(static_cast<size_t>(kPageBytes)),
      claimed_(static_cast<size_t>(kPageBytes)) {
    image_.width = kPageSize;
    image_.height = kPageSize;
    image_.rgba.resize(static_cast<size_t>(kPageBytes) * 4);
}

// Keeps the last block read, so drawing pages 2n and 2n + 1 in turn reads the SWP once. The index
// must lie within the layout, or the subtraction for expected would wrap.
bool TexturePagePainter::ReadBlock(int64_t blockIndex) {
    if (blockIndex == blockRead_)
        return true;
    // Forgotten before the read, because a failed read may leave block_ partly overwritten; the
    // next call then reads again.
    blockRead_ = -1;
    const int64_t blockStart = blockIndex * kSwpBlockSize;
    // The last block may be partial: with 200000 bytes, block 1 needs just 200000 - 131072 =
    // 68928.
    const uint64_t expected =
        std::min<uint64_t>(block_.size(), layout_.swpSize - static_cast<uint64_t>(blockStart));
    const size_t read = pages_.ReadAt(static_cast<uint64_t>(blockStart), block_);
    if (read < expected)
        return false;
    // Past the end of the pages lies free space only, but the bytes must not be stale.
    std::fill(block_.begin() + static_cast<ptrdiff_t>(read), block_.end(), uint8_t{0});
    blockRead_ = blockIndex;
    return true;
}

// Outlines the pixels of `page` that hold an existing byte of the damaged entry.
void TexturePagePainter::MarkDamaged(const PidEntry& entry, int64_t page) {
    const int64_t blockStart = page / 2 * kSwpBlockSize;
    const int64_t blockEnd =
        std::min(blockStart + kSwpBlockSize, static_cast<int64_t>(layout_.swpSize));
    // Cleared for each entry, so that two damaged entries that touch get separate outlines.
    std::fill(claimed_.begin(), claimed_.end(), uint8_t{0});
    const Span rows = RowsWithin(entry, blockStart, blockEnd);
    for (int64_t row = rows.first; row < rows.end; ++row) {
        const Span bytes = RowBytesWithin(entry, row, blockStart, blockEnd);
        for (int64_t offset = bytes.first; offset < bytes.end; ++offset) {
            const BytePlace place = PlaceOf(offset);
            if (place.page == page)
                claimed_[static_cast<size_t>(place.y) * kPageSize + place.x] = 1;
        }
    }
    DrawShapeOutline(image_, claimed_, kDamagedColour);
}

// The order matters: entry pixels first, then free space where nothing was drawn, then outlines
// over both.
const RgbaImage* TexturePagePainter::Draw(int64_t page, bool outline) {
    if (page < 0 || page >= layout_.pageCount || !ReadBlock(page / 2))
        return nullptr;
    const int64_t blockStart = page / 2 * kSwpBlockSize;
    const int64_t blockEnd =
        std::min(blockStart + kSwpBlockSize, static_cast<int64_t>(layout_.swpSize));
    std::fill(drawn_.begin(), drawn_.end(), uint8_t{0});
    const auto& listed = layout_.entriesOfBlock[static_cast<size_t>(page / 2)];
    for (uint32_t placed : listed)
        DrawEntry(directory_, directory_.entries[layout_.entries[placed].entry], page, blockStart,
                  blockEnd, block_, image_, drawn_);
    DrawFreeSpace(image_, drawn_);
    for (uint32_t placed : listed) {
        const PagedEntry& at = layout_.entries[placed];
        const PidEntry& entry = directory_.entries[at.entry];
        // The list serves both pages of the block, hence the page test. A damaged entry is skipped
        // here, since its rectangle may take in rows that do not exist.
        if (outline && !at.damaged && at.rectangle && at.page == page)
            DrawOutline(image_, at.x, at.y, static_cast<int>(entry.width),
                        static_cast<int>(entry.height));
    }
    // Damage is marked last, so that no other outline hides it.
    for (uint32_t placed : listed)
        if (layout_.entries[placed].damaged)
            MarkDamaged(directory_.entries[layout_.entries[placed].entry], page);
    return &image_;
}

std::optional<RgbaImage> DrawTexturePage(const PidDirectory& directory,
                                         const TexturePagesLayout& layout, SwpFile& pages,
                                         int64_t page, bool outline) {
    TexturePagePainter painter(directory, layout, pages);
    const RgbaImage* picture = painter.Draw(page, outline);
    if (picture == nullptr)
        return std::nullopt;
    // Copied, because the picture belongs to the painter, which ends with this function.
    return *picture;
}

} // namespace ardunel
