#pragma once

#include <bit>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace ardunel {

// Appends little-endian numbers and raw bytes to a growing buffer; the writing twin of ByteCursor.
// Slots reserved with Reserve32 are filled later with Patch32, once the value is known.
class ByteWriter {
public:
    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& Bytes() { return bytes_; }
    size_t Size() const { return bytes_.size(); }

    void U8(uint8_t value) { bytes_.push_back(value); }
    void U16(uint16_t value) { Little(value, 2); }
    void U32(uint32_t value) { Little(value, 4); }
    void I32(int32_t value) { U32(static_cast<uint32_t>(value)); }
    void F32(float value) { U32(std::bit_cast<uint32_t>(value)); }

    void Raw(std::span<const uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void Raw(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }
    // The text followed by one 0 byte.
    void CString(std::string_view text) {
        Raw(text);
        U8(0);
    }
    void Zeros(size_t count) { bytes_.insert(bytes_.end(), count, 0); }

    size_t Reserve32() {
        size_t at = bytes_.size();
        U32(0);
        return at;
    }
    void Patch32(size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_[at + i] = static_cast<uint8_t>(value >> (8 * i));
    }

private:
    void Little(uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            bytes_.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }

    std::vector<uint8_t> bytes_;
};

} // namespace ardunel
