#pragma once

#include "formats/bitmaps/image_decode.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/swp_file.h"
#include "formats/textures/texture_packer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// The texture pages of a level as pictures: each 256 x 256 page of the SWP (two side by side in
// every 128 KiB block) becomes one true-colour image. The pages hold the bottom row first, as an
// 8-bit bitmap does, so a page's first row is the picture's last and every texture stands
// upright.
//
// In a picture:
// - each texture entry of the directory (largest and smaller mip levels alike) shows its bytes
//   in the colours of its own palette, palette entry 0 with alpha 0 when the entry makes it
//   transparent; an entry without a palette shows its bytes as grey levels;
// - an entry that lies in its page as a rectangle (rows a page's pitch apart, wholly inside the
//   page) gets a one-pixel outline in kOutlineColour on its own border pixels;
// - an entry that runs past the end of the pages shows the bytes of it that exist, and those
//   bytes get a one-pixel outline in kDamagedColour, drawn with or without the other outlines;
// - bytes no entry covers (free space) show a checkerboard of the packer's 8 x 8 cells in
//   kFreeDark and kFreeLight.

inline constexpr int64_t kPageBytes = int64_t{kPageSize} * kPageSize;

inline constexpr std::array<uint8_t, 4> kFreeDark{40, 40, 48, 255};
inline constexpr std::array<uint8_t, 4> kFreeLight{72, 72, 88, 255};
inline constexpr std::array<uint8_t, 4> kOutlineColour{255, 0, 255, 255};
inline constexpr std::array<uint8_t, 4> kDamagedColour{255, 0, 0, 255};

// Where one texture entry lies in the pages.
struct PagedEntry {
    size_t entry = 0; // its index in the directory's entries
    int64_t page = 0; // the page of its first byte
    // Its top-left corner in that page's picture; for an entry that is no rectangle of the page,
    // the place of its first byte.
    int x = 0;
    int y = 0;
    bool rectangle = false; // rows a page's pitch apart, wholly inside its page
    bool damaged = false;   // it runs past the end of the pages: only its first bytes exist
};

// Why a texture entry cannot be drawn whole.
enum class EntryDamage {
    // Sides outside 1 to kMaxDecodedSide, or a pitch below its width: no byte of it is drawn.
    BadShape,
    // Its last byte lies past the end of the pages: the bytes of it that exist are drawn.
    PastEnd,
};

struct DamagedEntry {
    size_t entry = 0; // its index in the directory's entries
    EntryDamage damage = EntryDamage::BadShape;
    int64_t bytesPast = 0; // for PastEnd: how far its last byte lies past the end of the pages
};

// How the directory's entries fill the pages, worked out from the directory and the pages'
// length alone.
struct TexturePagesLayout {
    uint64_t swpSize = 0;
    int64_t pageCount = 0;          // two per block, a last partial block included
    std::vector<int64_t> usedBytes; // per page: bytes under at least one entry
    // Every entry with a shape that can be drawn and a first byte inside the pages, in directory
    // order; the packing record is no texture and left out.
    std::vector<PagedEntry> entries;
    std::vector<DamagedEntry> damaged; // entries that cannot be drawn whole, in directory order
    std::vector<std::vector<uint32_t>> entriesOfBlock; // indices into `entries` touching a block

    int64_t UsedTotal() const;
    int64_t FreeTotal() const { return pageCount * kPageBytes - UsedTotal(); }
};

enum class TexturePagesProblem {
    None,
    DamagedDirectory, // entries piled far beyond the pages' room
};

struct TexturePagesResult {
    std::optional<TexturePagesLayout> layout;
    TexturePagesProblem problem = TexturePagesProblem::None;
    std::string detail; // what is wrong, lower case, no full stop
};

// Lays the directory out on pages of `swpSize` bytes. An entry that cannot be drawn whole (sides
// from 1 to kMaxDecodedSide, a pitch no smaller than its width, inside `swpSize` bytes) is listed
// in `damaged` and the rest laid out, so that a damaged level can still be looked at; only
// entries that together cover far more bytes than the pages hold refuse the whole directory.
TexturePagesResult LayOutTexturePages(const PidDirectory& directory, uint64_t swpSize);

// Draws the pictures of one layout's pages, one after another, in buffers it keeps: a level has
// hundreds of pages, and fresh buffers for each cost more than the drawing. The directory,
// layout and pages must outlive it.
class TexturePagePainter {
public:
    TexturePagePainter(const PidDirectory& directory, const TexturePagesLayout& layout,
                       SwpFile& pages);

    // The picture of page `page` (below layout.pageCount), valid until the next call; null when
    // the pages cannot be read as far as the layout says they reach.
    const RgbaImage* Draw(int64_t page, bool outline = true);

private:
    bool ReadBlock(int64_t blockIndex);
    void MarkDamaged(const PidEntry& entry, int64_t page);

    const PidDirectory& directory_;
    const TexturePagesLayout& layout_;
    SwpFile& pages_;
    std::vector<uint8_t> block_;
    int64_t blockRead_ = -1; // the block `block_` holds, or -1
    std::vector<uint8_t> drawn_;
    std::vector<uint8_t> claimed_; // per pixel: the damaged entry being marked has a byte there
    RgbaImage image_;
};

// One page's picture with a painter of its own.
std::optional<RgbaImage> DrawTexturePage(const PidDirectory& directory,
                                         const TexturePagesLayout& layout, SwpFile& pages,
                                         int64_t page, bool outline = true);

} // namespace ardunel
