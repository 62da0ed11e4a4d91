#pragma once

#include "base/record_fields.h"
#include "formats/container/value_table_layout.h"

#include <cstddef>
#include <cstdint>
#include <tuple>

namespace ardunel {

// The fixed-size parts of the value table section, each described once for its reader and its
// writer (base/record_fields.h), at the offsets scene/value_table_layout.h lists.

namespace value_table {

// A list's count, twice, each after `Gap` zero bytes; readers take the first.
template <size_t Gap> struct CountTwice {
    uint32_t count = 0;
    uint32_t again = 0;
};
using NameCounts = CountTwice<kNameGap>;
using ValueCounts = CountTwice<kValueGap>;

// What follows a name's text: its index and how many values carry it.
struct NameTail {
    uint32_t index = 0;
    uint32_t uses = 0;
};

// The head of a value record, before its payload.
struct RecordHead {
    uint16_t type = 0;
    int32_t tableIndex = 0;
    uint32_t nameIndex = 0;
};

// The tail of a value record, after its payload.
struct RecordTail {
    int32_t tableIndex = 0;
};

// A member of a group: the member's record number.
struct Member {
    uint32_t number = 0;
};

} // namespace value_table

template <size_t Gap> struct RecordFormat<value_table::CountTwice<Gap>> {
    using Counts = value_table::CountTwice<Gap>;
    static constexpr size_t kSize = 2 * (Gap + 4);
    static constexpr auto kParts =
        std::tuple{Zeros{0, Gap}, Field{Gap, &Counts::count}, Zeros{Gap + 4, Gap},
                   Field{2 * Gap + 4, &Counts::again}};
};

template <> struct RecordFormat<value_table::NameTail> {
    static constexpr size_t kSize = value_table::kSmallestNameEntry - 1;
    static constexpr auto kParts =
        std::tuple{Field{0, &value_table::NameTail::index}, Field{4, &value_table::NameTail::uses}};
};

template <> struct RecordFormat<value_table::RecordHead> {
    static constexpr size_t kSize = value_table::kRecordHeadSize;
    static constexpr auto kParts =
        std::tuple{Field{0, &value_table::RecordHead::type},       Zeros{2, 1},
                   Field{3, &value_table::RecordHead::tableIndex}, Fixed{7, 1},
                   Field{11, &value_table::RecordHead::nameIndex}, Zeros{15, 12}};
};

template <> struct RecordFormat<value_table::RecordTail> {
    static constexpr size_t kSize = value_table::kRecordTailSize;
    static constexpr auto kParts =
        std::tuple{Field{0, &value_table::RecordTail::tableIndex}, Zeros{4, 4}};
};

template <> struct RecordFormat<value_table::Member> {
    static constexpr size_t kSize = value_table::kMemberSize;
    static constexpr auto kParts = std::tuple{Field{0, &value_table::Member::number}, Fixed{4, 1}};
};

} // namespace ardunel
