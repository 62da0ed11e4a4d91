#pragma once

#include <cstddef>
#include <cstdint>

namespace ardunel::pid {

// Header: eight little-endian u32 fields; the names ending in Field are their byte offsets.
constexpr uint32_t kVersion = 0x130;
constexpr uint32_t kHeaderFixedValue = 16; // written as 16, never used when read
constexpr size_t kHeaderSize = 32;
constexpr size_t kVersionField = 0;
constexpr size_t kFixedValueField = 4;
constexpr size_t kEntryTableOffsetField = 8;
constexpr size_t kEntryCountField = 12;
constexpr size_t kPaletteTableOffsetField = 16;
constexpr size_t kPaletteCountField = 20;
constexpr size_t kPrimarySizeField = 24;
constexpr size_t kPrimaryUsedField = 28;

// The palette table always starts right after the header.
constexpr uint32_t kPaletteTableOffset = 32;
// Palette record: a head (size, colour count, key), the colours, a reserved word.
constexpr size_t kPaletteHeadSize = 12;
constexpr size_t kPaletteFixedSize = kPaletteHeadSize + 4;
constexpr size_t kColourSize = 4;

// Texture entry: fourteen u32 fields.
constexpr uint32_t kEntrySize = 56;

// Written into a new texture entry.
constexpr uint32_t kBitsPerPixel = 8;
constexpr uint32_t kTransparentEntryZero = 8;
constexpr uint32_t kOccluding = 0x02000000;

// primarySize when the primary texture space has no end.
constexpr uint32_t kNoLimit = 0xFFFFFFFF;

// mipInfo of a smaller mip level: palette tag in the top 12 bits, then the level's height and
// width.
constexpr int kTagShift = 20;
constexpr uint32_t kMipSizeMask = 0x000FFFFF;
constexpr uint32_t kMipHeightMask = 0x000FFF00;
constexpr int kMipHeightShift = 10;
constexpr uint32_t kMipWidthMask = 0xFF;

constexpr uint32_t MipInfo(uint32_t tag, uint32_t width, uint32_t height) {
    return (tag << kTagShift) | ((height << kMipHeightShift) & kMipHeightMask) |
           (width & kMipWidthMask);
}
constexpr uint32_t MipInfoTag(uint32_t mipInfo) {
    return mipInfo >> kTagShift;
}
constexpr uint32_t WithMipInfoTag(uint32_t mipInfo, uint32_t tag) {
    return (mipInfo & kMipSizeMask) | (tag << kTagShift);
}

// The last entry of a directory may remember the state of the primary-space packer instead of
// describing a texture; these three fields mark it.
constexpr uint32_t kPackingRecordId = 12345;
constexpr uint32_t kPackingRecordWidth = 123;
constexpr uint32_t kPackingRecordPitch = 123;

// Palette pairs available before they repeat.
constexpr int kPalettePairCount = 98;

} // namespace ardunel::pid
