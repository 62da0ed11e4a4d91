#pragma once

#include "formats/textures/pid_directory.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace ardunel {

// The SWP space new textures go to is cut into blocks of this many bytes; each block holds two
// 256 x 256 pages side by side, so rows of either page lie 512 bytes apart.
constexpr int64_t kSwpBlockSize = 0x20000;
constexpr int kPageSize = 256;
constexpr int kPagePitch = 512;
// Offsets in the directory and in the game are 32-bit; keeping every byte we place below 2^31
// keeps them positive for readers that take them as signed numbers.
constexpr int64_t kSwpOffsetLimit = int64_t{1} << 31;

// `value` itself when it is a multiple of a block, else the next multiple.
int64_t RoundUpToBlock(int64_t value);

// The page that holds the byte at `offset` (not negative), counting the pages of the blocks from
// the start of the texture pages: block n holds page 2n on the left and 2n + 1 on the right.
int64_t PageIndexOf(int64_t offset);

// Where an image was placed: the SWP offset of its first pixel and the distance between rows.
struct Placement {
    int64_t offset = 0;
    int pitch = 0;
};

// While the mip levels of one texture are placed, the first level records its page pair and
// the smaller levels are kept out of that pair.
struct MipPairRule {
    bool separateMipPairs = false;
    int firstImagePair = -1; // index of the pair's first page, or -1 before the first image
};

// One 256 x 256 page with a grid of 8 x 8-pixel cells that records what is taken.
class TexturePage {
public:
    static constexpr int kCellShift = 3;
    static constexpr int kCellSize = 1 << kCellShift;
    static constexpr int kCells = kPageSize / kCellSize;

    explicit TexturePage(int64_t baseOffset) : baseOffset_(baseOffset) {}

    int64_t BaseOffset() const { return baseOffset_; }
    int Pitch() const { return kPagePitch; }

    // The first free cw x ch cell rectangle at a position aligned to its own size (rows of
    // candidates top to bottom, each left to right), or nothing.
    std::optional<std::pair<int, int>> FindFree(int cellsWide, int cellsHigh) const;
    void MarkUsed(int x, int y, int cellsWide, int cellsHigh);
    bool IsUsed(int x, int y) const { return cells_[Index(x, y)] != 0; }

    // Marks the cells of the page that a directory entry's pixels fall in.
    void MarkEntry(const PidEntry& entry);

private:
    static size_t Index(int x, int y) { return static_cast<size_t>(y * kCells + x); }
    bool IsFree(int x, int y, int cellsWide, int cellsHigh) const;
    void Take(int x, int y) {
        uint8_t& cell = cells_[Index(x, y)];
        usedCells_ += cell == 0;
        cell = 1;
    }

    int64_t baseOffset_;
    std::array<uint8_t, kCells * kCells> cells_{}; // 0 free, 1 used
    int usedCells_ = 0;                            // lets a full page be passed over at once
};

// Hands out rectangles of SWP space for new images without touching existing ones.
class TexturePacker {
public:
    virtual ~TexturePacker() = default;
    // The SWP offset at which the next page pair would start.
    virtual int64_t NextBlockOffset() const = 0;
    // Nothing when no page has room and no new page pair may be added, or when the image is
    // larger than a page.
    virtual std::optional<Placement> Allocate(int width, int height, MipPairRule& rule) = 0;
    std::optional<Placement> Allocate(int width, int height) {
        MipPairRule none;
        return Allocate(width, height, none);
    }
};

// Grows a run of page pairs from a start offset, one block per pair, up to an optional limit.
class PagedTexturePacker final : public TexturePacker {
public:
    // `limit` is the SWP offset the packer's blocks must stay below, or nothing for no limit.
    // `occupied` lists directory entries whose pixels are already in the SWP; every page the
    // packer creates starts with their cells taken, so no image is ever placed over them.
    PagedTexturePacker(int64_t start, std::optional<int64_t> limit,
                       std::vector<PidEntry> occupied = {});

    using TexturePacker::Allocate;
    int64_t NextBlockOffset() const override { return nextBlockOffset_; }
    std::optional<Placement> Allocate(int width, int height, MipPairRule& rule) override;

    // Adds a pair of pages; the index of its first page, or -1 when the limit forbids it. As a
    // limited packer compares its number of pages (not pairs) with its number of blocks, it uses
    // at most half of its blocks.
    int AddPagePair();

    // (limit - start) / 131072 as computed at creation, never below 0; -1 for no limit.
    int64_t MaxBlocks() const { return maxBlocks_; }
    bool HasLimit() const { return maxBlocks_ >= 0; }
    size_t PageCount() const { return pages_.size(); }
    const TexturePage& Page(size_t index) const { return *pages_[index]; }
    TexturePage& Page(size_t index) { return *pages_[index]; }
    int64_t FirstPageOffset() const { return pages_.empty() ? start_ : pages_[0]->BaseOffset(); }

private:
    std::optional<Placement> PlaceOnPage(size_t index, int cellsWide, int cellsHigh,
                                         MipPairRule& rule);

    int64_t start_;
    int64_t nextBlockOffset_;
    int64_t maxBlocks_; // -1: no limit
    std::vector<PidEntry> occupied_;
    std::vector<std::unique_ptr<TexturePage>> pages_;
};

} // namespace ardunel
