#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ardunel {

// Files stored with the COMPRESS tool (the SZDD format) begin with these eight bytes.
inline constexpr uint8_t kSzddSignature[8] = {0x53, 0x5A, 0x44, 0x44, 0x88, 0xF0, 0x27, 0x33};

// True when the data begins with the SZDD signature.
bool IsSzdd(std::span<const uint8_t> data);

// The expanded content of an SZDD file, or nothing when the file is damaged: a header that
// cannot be read, a body that does not decompress, or an expanded size that differs from the
// length the header records (the decompressor itself accepts a cut-off body).
std::optional<std::vector<uint8_t>> ExpandSzdd(std::span<const uint8_t> compressed);

} // namespace ardunel
