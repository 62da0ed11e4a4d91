#pragma once

#include <cstddef>

namespace ardunel::value_table {

// The value table section: 6 zero bytes, the name count, 6 zero bytes, the name count again,
// the names (text, 0 byte, index, use count), 5 zero bytes, the value count, 5 zero bytes, the
// value count again, then the value records.
inline constexpr size_t kNameGap = 6;
inline constexpr size_t kValueGap = 5;
// The smallest name entry: an empty text's 0 byte, the index and the use count.
inline constexpr size_t kSmallestNameEntry = 9;

// A value record: type code (u16), a 0 byte, the table index, 1, the name index, three zero
// words, the payload, the table index again and 0.
inline constexpr size_t kRecordHeadSize = 2 + 1 + 4 + 4 + 4 + 12;
inline constexpr size_t kRecordTailSize = 8;
inline constexpr size_t kSmallestRecord = kRecordHeadSize + kRecordTailSize;
// A group member: its record number and 1.
inline constexpr size_t kMemberSize = 8;

} // namespace ardunel::value_table
