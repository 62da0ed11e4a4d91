#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace ardunel {

// Little-endian loads from a span that the caller has already checked for length, for the
// bulk arrays of a section (positions, normals, indices), where a cursor call per number would
// cost more than the rest of the decoding.
inline uint32_t LoadU32(const uint8_t* bytes) {
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t value;
        std::memcpy(&value, bytes, 4);
        return value;
    } else {
        return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
               uint32_t{bytes[3]} << 24;
    }
}

inline float LoadF32(const uint8_t* bytes) {
    return std::bit_cast<float>(LoadU32(bytes));
}

} // namespace ardunel
