#include "formats/textures/texture_packer.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

constexpr int64_t kBlock = 0x20000;

int64_t At(int64_t pageBase, int cellX, int cellY) {
    return pageBase + cellY * 8 * 512 + cellX * 8;
}

TEST(TexturePacker, FourQuarterImagesFillAPageAndTheFifthGoesToItsNeighbour) {
    PagedTexturePacker packer(3 * kBlock, std::nullopt);
    const int64_t base = 3 * kBlock;
    const int64_t expected[] = {At(base, 0, 0), At(base, 16, 0), At(base, 0, 16), At(base, 16, 16),
                                base + 256};
    for (int64_t offset : expected) {
        auto placement = packer.Allocate(128, 128);
        ASSERT_TRUE(placement);
        EXPECT_EQ(placement->offset, offset);
        EXPECT_EQ(placement->pitch, 512);
    }
    EXPECT_EQ(packer.PageCount(), 2u);
    EXPECT_EQ(packer.NextBlockOffset(), 4 * kBlock);
}

TEST(TexturePacker, PositionsAreAlignedToTheImageSize) {
    PagedTexturePacker packer(0, std::nullopt);
    // A 12 x 12 image takes 2 x 2 cells, so the next one starts two cells on.
    EXPECT_EQ(packer.Allocate(12, 12)->offset, At(0, 0, 0));
    EXPECT_EQ(packer.Allocate(12, 12)->offset, At(0, 2, 0));
    // 24 x 24 takes 3 x 3 cells at multiples of 3: x = 0 and x = 3 overlap the two above.
    EXPECT_EQ(packer.Allocate(24, 24)->offset, At(0, 6, 0));
    EXPECT_TRUE(packer.Page(0).IsUsed(8, 2));
    EXPECT_FALSE(packer.Page(0).IsUsed(9, 0));
    // Cells 4 and 5 of the top row are free, but a 32 x 32 image (4 x 4 cells) only looks at
    // x = 0, 4, 8, ...; x = 4 would reach into the 24 x 24 image, so it goes to x = 12.
    EXPECT_FALSE(packer.Page(0).IsUsed(4, 0));
    EXPECT_EQ(packer.Allocate(32, 32)->offset, At(0, 12, 0));
}

TEST(TexturePacker, KeepsSmallerMipLevelsOutOfTheFirstLevelsPair) {
    PagedTexturePacker packer(0, std::nullopt);
    MipPairRule rule{.separateMipPairs = true, .firstImagePair = -1};
    auto first = packer.Allocate(256, 256, rule);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->offset, 0);
    EXPECT_EQ(rule.firstImagePair, 0);
    // Page B of pair 0 is empty, but the next level starts a new pair.
    EXPECT_EQ(packer.Allocate(128, 128, rule)->offset, kBlock);
    EXPECT_EQ(packer.Allocate(64, 64, rule)->offset, At(kBlock, 16, 0));
    EXPECT_EQ(packer.PageCount(), 4u);

    // Without the rule the empty page B is used.
    MipPairRule off;
    EXPECT_EQ(packer.Allocate(128, 128, off)->offset, 256);
}

TEST(TexturePacker, FirstImageOfATextureMayUseAnyPageWithRoom) {
    PagedTexturePacker packer(0, std::nullopt);
    ASSERT_TRUE(packer.Allocate(64, 64)); // an earlier texture in page A of pair 0
    MipPairRule rule{.separateMipPairs = true, .firstImagePair = -1};
    EXPECT_EQ(packer.Allocate(256, 256, rule)->offset, 256);
    EXPECT_EQ(rule.firstImagePair, 0);
    EXPECT_EQ(packer.Allocate(32, 32, rule)->offset, kBlock);
}

TEST(TexturePacker, LimitCountsPagesAgainstBlocks) {
    struct Case {
        int64_t start;
        int64_t limit;
        int pages;
    } cases[] = {
        {kBlock, kBlock + 4 * kBlock, 4},     // 4 blocks: 2 pairs
        {kBlock, kBlock + 5 * kBlock - 1, 4}, // rounds down
        {kBlock, kBlock + kBlock, 0},         // 1 block: no page at all
        {0, 0, 0},                            // nothing
        {2 * kBlock, kBlock, 0},              // limit below the start: no room
        {4 * kBlock, 2 * kBlock + 100, 0},    // (limit - start) / block would read as -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        PagedTexturePacker packer(c.start, c.limit);
        int placed = 0;
        while (packer.Allocate(256, 256))
            ++placed;
        EXPECT_EQ(placed, c.pages);
        EXPECT_EQ(static_cast<int>(packer.PageCount()), c.pages);
    }
}

TEST(TexturePacker, RefusesImagesLargerThanAPageWithoutAddingPages) {
    PagedTexturePacker packer(0, std::nullopt);
    EXPECT_FALSE(packer.Allocate(257, 16));
    EXPECT_FALSE(packer.Allocate(16, 512));
    EXPECT_FALSE(packer.Allocate(0, 16));
    EXPECT_EQ(packer.PageCount(), 0u);
    EXPECT_EQ(packer.NextBlockOffset(), 0);
}

TEST(TexturePacker, StopsBeforeOffsetsLeaveThirtyOneBits) {
    PagedTexturePacker packer(kSwpOffsetLimit - kBlock, std::nullopt);
    EXPECT_TRUE(packer.Allocate(256, 256));
    EXPECT_TRUE(packer.Allocate(256, 256));
    EXPECT_FALSE(packer.Allocate(256, 256));
}

TEST(TexturePacker, MarkEntryTakesTheCellsAnEntryCovers) {
    struct Case {
        const char* name;
        int64_t pageBase;
        uint32_t offset, width, height;
        std::vector<std::pair<int, int>> used; // cells expected taken (all others free)
    } cases[] = {
        {"inside",
         0,
         static_cast<uint32_t>(At(0, 16, 8)),
         16,
         9,
         {{16, 8}, {17, 8}, {16, 9}, {17, 9}}},
        {"page B entry seen from page A", 0, 256 + 8, 16, 16, {}},
        {"page A entry seen from page B", 256, 0, 16, 16, {}},
        {"other block", 0, kBlock, 16, 16, {}},
        {"clipped at the page's right edge",
         256,
         static_cast<uint32_t>(At(256, 31, 0)),
         64,
         8,
         {{31, 0}}},
        {"reaches in from above", kBlock, kBlock - 512 * 8, 8, 16, {{0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TexturePage page(c.pageBase);
        PidEntry entry;
        entry.swpOffset = c.offset;
        entry.width = c.width;
        entry.height = c.height;
        entry.pitch = 512;
        page.MarkEntry(entry);
        int used = 0;
        for (int y = 0; y < TexturePage::kCells; ++y)
            for (int x = 0; x < TexturePage::kCells; ++x)
                used += page.IsUsed(x, y);
        EXPECT_EQ(used, static_cast<int>(c.used.size()));
        for (auto [x, y] : c.used)
            EXPECT_TRUE(page.IsUsed(x, y)) << x << "," << y;
    }
}

TEST(TexturePacker, NewPagesStartWithExistingEntriesTaken) {
    PidEntry existing;
    existing.swpOffset = kBlock;
    existing.width = 256;
    existing.height = 256;
    existing.pitch = 512;
    PagedTexturePacker packer(kBlock, std::nullopt, {existing});
    auto placement = packer.Allocate(64, 64);
    ASSERT_TRUE(placement);
    EXPECT_EQ(placement->offset, kBlock + 256) << "page A is taken by the existing entry";
}

TEST(TexturePacker, NextBlockOffsetWithoutPagesIsTheStart) {
    PagedTexturePacker packer(7 * kBlock, 20 * kBlock);
    EXPECT_EQ(packer.NextBlockOffset(), 7 * kBlock);
    EXPECT_EQ(packer.FirstPageOffset(), 7 * kBlock);
}

TEST(TexturePacker, RoundsUpToBlocks) {
    EXPECT_EQ(RoundUpToBlock(0), 0);
    EXPECT_EQ(RoundUpToBlock(1), kBlock);
    EXPECT_EQ(RoundUpToBlock(kBlock), kBlock);
    EXPECT_EQ(RoundUpToBlock(kBlock + 1), 2 * kBlock);
    EXPECT_EQ(RoundUpToBlock(0xFFFFFFFF), int64_t{0x100000000});
}

// The two pages of a block lie side by side: the right one starts 256 bytes into every row.
TEST(TexturePacker, APixelsPageIsTheLeftOrRightHalfOfItsBlock) {
    struct Case {
        int64_t offset;
        int64_t page;
    };
    const Case cases[] = {
        {0, 0},
        {255, 0},
        {256, 1},
        {511, 1},
        {512 + 10, 0},        // second row, left page
        {255 * 512 + 300, 1}, // last row, right page
        {3 * kBlock + 256, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PageIndexOf(c.offset), c.page) << c.offset;
}

} // namespace
} // namespace ardunel
