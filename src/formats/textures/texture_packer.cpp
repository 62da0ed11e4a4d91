#include "formats/textures/texture_packer.h"

#include <algorithm>

namespace ardunel {

namespace {

// Cells an image of `pixels` needs along one side, rounded up to whole cells.
int64_t CellsFor(int64_t pixels) {
    return (pixels + TexturePage::kCellSize - 1) >> TexturePage::kCellShift;
}

} // namespace

int64_t RoundUpToBlock(int64_t value) {
    return (value + kSwpBlockSize - 1) / kSwpBlockSize * kSwpBlockSize;
}

int64_t PageIndexOf(int64_t offset) {
    const int64_t inBlock = offset % kSwpBlockSize;
    return offset / kSwpBlockSize * 2 + (inBlock % kPagePitch >= kPageSize ? 1 : 0);
}

bool TexturePage::IsFree(int x, int y, int cellsWide, int cellsHigh) const {
    for (int j = 0; j < cellsHigh; ++j)
        for (int i = 0; i < cellsWide; ++i)
            if (IsUsed(x + i, y + j))
                return false;
    return true;
}

std::optional<std::pair<int, int>> TexturePage::FindFree(int cellsWide, int cellsHigh) const {
    if (cellsWide <= 0 || cellsHigh <= 0 || cellsWide > kCells || cellsHigh > kCells ||
        kCells * kCells - usedCells_ < cellsWide * cellsHigh)
        return std::nullopt;
    // Candidates are aligned to the image's own size, so a free area that straddles that grid
    // is not used; mip levels then fall into place without fragmenting the page.
    for (int y = 0; y + cellsHigh <= kCells; y += cellsHigh)
        for (int x = 0; x + cellsWide <= kCells; x += cellsWide)
            if (IsFree(x, y, cellsWide, cellsHigh))
                return std::make_pair(x, y);
    return std::nullopt;
}

void TexturePage::MarkUsed(int x, int y, int cellsWide, int cellsHigh) {
    for (int j = 0; j < cellsHigh; ++j)
        for (int i = 0; i < cellsWide; ++i)
            Take(x + i, y + j);
}

void TexturePage::MarkEntry(const PidEntry& entry) {
    int64_t pageEnd = baseOffset_ + int64_t{kPagePitch} * kPageSize;
    if (int64_t{entry.swpOffset} >= pageEnd || EntryExtent(entry) - 1 < baseOffset_)
        return;
    // The entry's first pixel as a cell position in this page's row layout. An entry of the
    // other page of the pair gives a column outside the page and marks nothing here.
    int64_t d = int64_t{entry.swpOffset} - baseOffset_;
    int64_t x = (d % kPagePitch) >> kCellShift;
    int64_t y = (d / kPagePitch) >> kCellShift;
    int64_t cellsWide = CellsFor(entry.width);
    int64_t cellsHigh = CellsFor(entry.height);
    // Only the cells inside the page, whatever sizes a damaged entry claims.
    int64_t firstI = std::max<int64_t>(0, -x), lastI = std::min<int64_t>(cellsWide, kCells - x);
    int64_t firstJ = std::max<int64_t>(0, -y), lastJ = std::min<int64_t>(cellsHigh, kCells - y);
    for (int64_t j = firstJ; j < lastJ; ++j)
        for (int64_t i = firstI; i < lastI; ++i)
            Take(static_cast<int>(x + i), static_cast<int>(y + j));
}

PagedTexturePacker::PagedTexturePacker(int64_t start, std::optional<int64_t> limit,
                                       std::vector<PidEntry> occupied)
    : start_(start), nextBlockOffset_(start), maxBlocks_(-1), occupied_(std::move(occupied)) {
    // A limit below the start leaves no room at all (rather than a count that might read as
    // "no limit").
    if (limit)
        maxBlocks_ = std::max<int64_t>(0, (*limit - start) / kSwpBlockSize);
}

int PagedTexturePacker::AddPagePair() {
    if (HasLimit() && static_cast<int64_t>(pages_.size()) + 2 > maxBlocks_)
        return -1;
    if (nextBlockOffset_ < 0 || nextBlockOffset_ + kSwpBlockSize > kSwpOffsetLimit)
        return -1;
    for (int64_t base : {nextBlockOffset_, nextBlockOffset_ + kPageSize}) {
        auto page = std::make_unique<TexturePage>(base);
        for (const PidEntry& entry : occupied_)
            page->MarkEntry(entry);
        pages_.push_back(std::move(page));
    }
    nextBlockOffset_ += kSwpBlockSize;
    return static_cast<int>(pages_.size() - 2);
}

std::optional<Placement> PagedTexturePacker::PlaceOnPage(size_t index, int cellsWide, int cellsHigh,
                                                         MipPairRule& rule) {
    TexturePage& page = *pages_[index];
    auto position = page.FindFree(cellsWide, cellsHigh);
    if (!position)
        return std::nullopt;
    auto [x, y] = *position;
    page.MarkUsed(x, y, cellsWide, cellsHigh);
    if (rule.separateMipPairs && rule.firstImagePair == -1)
        rule.firstImagePair = static_cast<int>(index & ~size_t{1});
    Placement placement;
    placement.offset = page.BaseOffset() + int64_t{TexturePage::kCellSize} * y * page.Pitch() +
                       int64_t{TexturePage::kCellSize} * x;
    placement.pitch = page.Pitch();
    return placement;
}

std::optional<Placement> PagedTexturePacker::Allocate(int width, int height, MipPairRule& rule) {
    if (width <= 0 || height <= 0 || width > kPageSize || height > kPageSize)
        return std::nullopt;
    int cellsWide = static_cast<int>(CellsFor(width));
    int cellsHigh = static_cast<int>(CellsFor(height));
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (rule.separateMipPairs && static_cast<int>(i & ~size_t{1}) == rule.firstImagePair)
            continue;
        if (auto placement = PlaceOnPage(i, cellsWide, cellsHigh, rule))
            return placement;
    }
    int first = AddPagePair();
    if (first < 0)
        return std::nullopt;
    // The new pair's first page is empty and takes the image, unless entries already in the
    // SWP reach into the new block; then its second page is tried as well.
    for (size_t i : {static_cast<size_t>(first), static_cast<size_t>(first) + 1})
        if (auto placement = PlaceOnPage(i, cellsWide, cellsHigh, rule))
            return placement;
    return std::nullopt;
}

} // namespace ardunel
