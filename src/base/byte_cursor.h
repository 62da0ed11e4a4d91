#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace ardunel {

// A bounds-checked reader over a byte span, the one way binary data from outside is decoded.
// A read past the end fails and the failure is sticky: every later read fails too and yields
// zeros, so a parser can read a whole record and check `Ok()` once at the end. Numbers are
// little-endian whatever the host, except where a read says big-endian.
class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const uint8_t> data) : data_(data) {}

    bool Ok() const { return ok_; }
    size_t Position() const { return position_; }
    size_t Size() const { return data_.size(); }
    size_t Remaining() const { return ok_ ? data_.size() - position_ : 0; }
    std::span<const uint8_t> Data() const { return data_; }

    // Marks the cursor failed, for a value that was read but makes no sense.
    void Fail() { ok_ = false; }

    // True when `count` items of `itemSize` bytes can still be read; the check to make before
    // allocating storage for a count taken from the data.
    bool CanRead(size_t count, size_t itemSize = 1) const {
        return ok_ && (itemSize == 0 || count <= Remaining() / itemSize);
    }

    bool Seek(size_t position) {
        if (!ok_ || position > data_.size())
            return ok_ = false;
        position_ = position;
        return true;
    }

    bool Skip(size_t count) {
        if (!CanRead(count))
            return ok_ = false;
        position_ += count;
        return true;
    }

    // The next `count` bytes as a span of their own, or an empty span after a failure.
    std::span<const uint8_t> Take(size_t count) {
        if (!CanRead(count)) {
            ok_ = false;
            return {};
        }
        auto slice = data_.subspan(position_, count);
        position_ += count;
        return slice;
    }

    // The next `count` bytes, the position staying; an empty span, the cursor failed, when fewer
    // remain.
    std::span<const uint8_t> Peek(size_t count) {
        if (!CanRead(count)) {
            ok_ = false;
            return {};
        }
        return data_.subspan(position_, count);
    }

    // A cursor over the next `count` bytes; this cursor moves past them.
    ByteCursor Slice(size_t count) {
        bool had = CanRead(count);
        ByteCursor sub(Take(count));
        if (!had)
            sub.ok_ = false;
        return sub;
    }

    bool ReadBytes(void* out, size_t count) {
        auto bytes = Take(count);
        if (bytes.size() != count) {
            std::memset(out, 0, count);
            return false;
        }
        if (count != 0)
            std::memcpy(out, bytes.data(), count);
        return true;
    }

    uint8_t U8() { return static_cast<uint8_t>(ReadLittle(1)); }
    uint16_t U16() { return static_cast<uint16_t>(ReadLittle(2)); }
    uint32_t U32() { return static_cast<uint32_t>(ReadLittle(4)); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    float F32() { return std::bit_cast<float>(U32()); }

    // Big-endian numbers, for the formats that store them so (JPEG segments, "MM" TIFF data).
    uint16_t U16Big() { return static_cast<uint16_t>(ReadBig(2)); }
    uint32_t U32Big() { return static_cast<uint32_t>(ReadBig(4)); }

    // The number `offset` bytes past the position, for records whose fields are addressed by
    // offset; the position stays. A field past the end fails the cursor like any other read.
    uint32_t U32At(size_t offset) {
        size_t record = position_;
        uint32_t value = Skip(offset) ? U32() : 0;
        if (ok_)
            position_ = record;
        return value;
    }
    uint16_t U16At(size_t offset) {
        size_t record = position_;
        uint16_t value = Skip(offset) ? U16() : 0;
        if (ok_)
            position_ = record;
        return value;
    }
    float F32At(size_t offset) { return std::bit_cast<float>(U32At(offset)); }

    // Bytes up to and excluding the next 0 byte, which is consumed. A text that runs into the
    // end of the data fails the cursor.
    std::string CString() {
        if (!ok_)
            return {};
        auto rest = data_.subspan(position_);
        const void* zero = std::memchr(rest.data(), 0, rest.size());
        if (zero == nullptr) {
            ok_ = false;
            return {};
        }
        size_t length = static_cast<const uint8_t*>(zero) - rest.data();
        std::string text(reinterpret_cast<const char*>(rest.data()), length);
        position_ += length + 1;
        return text;
    }

private:
    uint64_t ReadLittle(size_t width) {
        auto bytes = Take(width);
        uint64_t value = 0;
        for (size_t i = bytes.size(); i-- > 0;)
            value = (value << 8) | bytes[i];
        return value;
    }

    uint64_t ReadBig(size_t width) {
        uint64_t value = 0;
        for (uint8_t byte : Take(width))
            value = (value << 8) | byte;
        return value;
    }

    std::span<const uint8_t> data_;
    size_t position_ = 0;
    bool ok_ = true;
};

} // namespace ardunel
