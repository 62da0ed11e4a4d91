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

inline uint16_t LoadU16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

// The stores that go with the loads, into bytes the caller has made room for.
inline void StoreU32(uint8_t* bytes, uint32_t value) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(bytes, &value, 4);
    } else {
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline void StoreU16(uint8_t* bytes, uint16_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
}

} // namespace ardunel
