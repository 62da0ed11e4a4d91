/*
 * Turns a texture of a level into an RGBA image, and an RGBA image into PNG bytes. Reading picks
 * the directory entry for the id, checks its size and palette before allocating, then fetches one
 * row of palette indices at a time from the pages and maps each through PutPaletteColour. Encoding
 * is independent of the level files and works on an image from elsewhere as well.
 */
#include "textures/level_texture_image.h"

#include "textures/pid_layout.h"

#include <stb_image_write.h>

namespace ardunel {

namespace {

constexpr size_t kPaletteEntryBytes = 4;

// The directory lists a texture's largest level first.
const PidEntry* LargestLevel(const PidDirectory& directory, TextureId id) {
    for (const PidEntry& entry : directory.entries)
        if (entry.id == id && !IsPackingRecord(entry))
            return &entry;
    return nullptr;
}

// A pitch below the width would make rows overlap, and the side limit bounds the memory that a
// damaged entry can ask for.
bool IsReadable(const PidEntry& entry) {
    return entry.width > 0 && entry.height > 0 && entry.width <= kMaxDecodedSide &&
           entry.height <= kMaxDecodedSide && entry.pitch >= entry.width;
}

} // namespace

void PutPaletteColour(const PidPalette& palette, uint8_t index, bool transparent, uint8_t* rgba) {
    const size_t at = size_t{index} * kPaletteEntryBytes;
    // An index past the palette's end becomes opaque black, even in a transparent texture. Both
    // the count and the stored bytes are checked, as either may be the smaller.
    if (index >= palette.count || at + kPaletteEntryBytes > palette.colours.size()) {
        rgba[0] = rgba[1] = rgba[2] = 0;
        rgba[3] = 255;
        return;
    }
    // The palette holds blue, green, red.
    rgba[0] = palette.colours[at + 2];
    rgba[1] = palette.colours[at + 1];
    rgba[2] = palette.colours[at];
    rgba[3] = transparent && index == 0 ? 0 : 255;
}

std::optional<RgbaImage> ReadLevelTexture(const PidDirectory& directory, SwpFile& pages,
                                          TextureId id) {
    const PidEntry* entry = LargestLevel(directory, id);
    if (entry == nullptr || !IsReadable(*entry) || !HasPalette(directory, entry->paletteIndex))
        return std::nullopt;
    const PidPalette& palette = directory.palettes[static_cast<size_t>(entry->paletteIndex)];
    const bool transparent = entry->transparency == pid::kTransparentEntryZero;

    RgbaImage image;
    image.width = static_cast<int>(entry->width);
    image.height = static_cast<int>(entry->height);
    image.rgba.resize(size_t{entry->width} * entry->height * 4);
    std::vector<uint8_t> row(entry->width);
    for (uint32_t y = 0; y < entry->height; ++y) {
        // Widened to 64 bits before multiplying, so a large offset or pitch does not wrap round at
        // 4 GiB.
        const uint64_t offset = uint64_t{entry->swpOffset} + uint64_t{y} * entry->pitch;
        // A short read gives up the whole texture, so a caller does not get a partly filled image.
        if (pages.ReadAt(offset, row) != row.size())
            return std::nullopt;
        // The pages hold the bottom row first, as an 8-bit bitmap does.
        uint8_t* out = image.rgba.data() + size_t{entry->height - 1 - y} * entry->width * 4;
        for (uint32_t x = 0; x < entry->width; ++x)
            PutPaletteColour(palette, row[x], transparent, out + size_t{x} * 4);
    }
    return image;
}

std::vector<uint8_t> EncodePng(const RgbaImage& image) {
    std::vector<uint8_t> bytes;
    // The PNG writer gets a bare pointer without a length, so a buffer that does not match the
    // dimensions must be turned away here.
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != size_t(image.width) * size_t(image.height) * 4)
        return bytes;
    // The writer may hand over its output in several pieces, so each is added after the last.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<uint8_t>*>(context);
        const auto* first = static_cast<const uint8_t*>(data);
        out->insert(out->end(), first, first + size);
    };
    if (stbi_write_png_to_func(append, &bytes, image.width, image.height, 4, image.rgba.data(),
                               image.width * 4) == 0)
        bytes.clear();
    return bytes;
}

} // namespace ardunel
