#pragma once

#include "base/record_fields.h"
#include "formats/textures/pid_directory.h"
#include "formats/textures/pid_layout.h"
#include "formats/textures/pid_reader.h"

#include <tuple>

namespace ardunel {

// The fixed-size records of a texture directory, each described once for its reader and its
// writer (base/record_fields.h).

template <> struct RecordFormat<PidHeader> {
    static constexpr size_t kSize = pid::kHeaderSize;
    static constexpr auto kParts =
        std::tuple{Field{pid::kVersionField, &PidHeader::version},
                   Field{pid::kFixedValueField, &PidHeader::fixedField},
                   Field{pid::kEntryTableOffsetField, &PidHeader::entryTableOffset},
                   Field{pid::kEntryCountField, &PidHeader::entryCount},
                   Field{pid::kPaletteTableOffsetField, &PidHeader::paletteTableOffset},
                   Field{pid::kPaletteCountField, &PidHeader::paletteCount},
                   Field{pid::kPrimarySizeField, &PidHeader::primarySize},
                   Field{pid::kPrimaryUsedField, &PidHeader::primaryUsed}};
};

// The head of a palette record, before its colours.
struct PidPaletteHead {
    uint32_t recordSize = 0; // redundant with the count; readers go by the count
    uint32_t count = 0;
    uint32_t key = 0;
};

template <> struct RecordFormat<PidPaletteHead> {
    static constexpr size_t kSize = pid::kPaletteHeadSize;
    static constexpr auto kParts =
        std::tuple{Field{0, &PidPaletteHead::recordSize}, Field{4, &PidPaletteHead::count},
                   Field{8, &PidPaletteHead::key}};
};

// The texture entry: fourteen 32-bit fields in the order of PidEntry's members.
template <> struct RecordFormat<PidEntry> {
    static constexpr size_t kSize = pid::kEntrySize;
    static constexpr auto kParts =
        std::tuple{Field{0, &PidEntry::entrySize},     Field{4, &PidEntry::swpOffset},
                   Field{8, &PidEntry::width},         Field{12, &PidEntry::height},
                   Field{16, &PidEntry::pitch},        Field{20, &PidEntry::bitsPerPixel},
                   Field{24, &PidEntry::reserved24},   Field{28, &PidEntry::transparency},
                   Field{32, &PidEntry::reserved32},   Field{36, &PidEntry::occlusion},
                   Field{40, &PidEntry::paletteIndex}, Field{44, &PidEntry::reserved44},
                   Field{48, &PidEntry::id},           Field{52, &PidEntry::mipInfo}};
};

} // namespace ardunel
