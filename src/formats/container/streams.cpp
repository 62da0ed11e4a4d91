/*
 * Serves bytes from a C library file, a block of memory, or a file that is expanded into memory
 * when it holds SZDD data. The expanding reader tests the signature at open and then takes one of
 * two routes: a plain file stays with the inner file stream, while expanded data is read from a
 * vector with a position of its own. ReadString sits on top and needs nothing but ReadByte.
 */
#include "formats/container/streams.h"

#include "platform/file_system.h"
#include "platform/szdd_expander.h"

#include <cstring>
#include <limits>

namespace ardunel {

bool FileStream::Open(const std::string& path, const char* mode) {
    Close();
    file_ = OpenFile(path, mode).release();
    return file_ != nullptr;
}

bool FileStream::Close() {
    if (file_ == nullptr)
        return true;
    bool ok = std::fclose(file_) == 0;
    // Cleared even when fclose failed, since the handle is gone either way and the destructor
    // calls Close again.
    file_ = nullptr;
    return ok;
}

bool FileStream::Read(void* buffer, size_t count) {
    return file_ != nullptr && std::fread(buffer, 1, count, file_) == count;
}

uint8_t FileStream::ReadByte() {
    if (file_ == nullptr)
        return 0;
    int c = std::fgetc(file_);
    return c == EOF ? 0 : static_cast<uint8_t>(c);
}

bool FileStream::Seek(int64_t position) {
    return file_ != nullptr && position >= 0 &&
           fseeko(file_, static_cast<off_t>(position), SEEK_SET) == 0;
}

bool FileStream::Skip(int64_t delta) {
    return file_ != nullptr && fseeko(file_, static_cast<off_t>(delta), SEEK_CUR) == 0;
}

int64_t FileStream::Size() {
    int64_t here = Tell();
    if (here < 0 || fseeko(file_, 0, SEEK_END) != 0)
        return -1;
    int64_t size = Tell();
    fseeko(file_, static_cast<off_t>(here), SEEK_SET);
    return size;
}

int64_t FileStream::Tell() {
    return file_ != nullptr ? static_cast<int64_t>(ftello(file_)) : -1;
}

bool FileStream::Write(const void* buffer, size_t count) {
    return file_ != nullptr && std::fwrite(buffer, 1, count, file_) == count;
}

// The cast only lets both kinds of block share one span type; readOnly_ makes Write refuse before
// it touches the bytes.
MemoryCursor::MemoryCursor(std::span<const uint8_t> data)
    : data_(const_cast<uint8_t*>(data.data()), data.size()), readOnly_(true) {}

// Relies on owned_ being declared before data_, so that the span is taken after the move has
// filled the vector.
MemoryCursor::MemoryCursor(std::vector<uint8_t> owned) : owned_(std::move(owned)), data_(owned_) {}

// Subtracts rather than adds, so a huge count cannot wrap round. With size 10 and position 8, 2
// bytes fit and 3 do not; position 12 fails the first test before the subtraction could go below
// zero.
bool MemoryCursor::Fits(size_t count) const {
    auto size = static_cast<uint64_t>(data_.size());
    auto position = static_cast<uint64_t>(position_);
    return position <= size && count <= size - position;
}

bool MemoryCursor::Read(void* buffer, size_t count) {
    if (!Fits(count))
        return false;
    if (count != 0)
        std::memcpy(buffer, data_.data() + position_, count);
    position_ += static_cast<int64_t>(count);
    return true;
}

uint8_t MemoryCursor::ReadByte() {
    if (!Fits(1))
        return 0;
    return data_[static_cast<size_t>(position_++)];
}

bool MemoryCursor::Seek(int64_t position) {
    if (position < 0)
        return false;
    position_ = position;
    return true;
}

bool MemoryCursor::Skip(int64_t delta) {
    // position_ is never negative, so its negation cannot overflow. From position 5, a delta of -5
    // leads to 0 and -6 is refused with the position unchanged.
    if (delta < -position_ || delta > std::numeric_limits<int64_t>::max() - position_)
        return false;
    position_ += delta;
    return true;
}

bool MemoryCursor::Write(const void* buffer, size_t count) {
    if (readOnly_ || !Fits(count))
        return false;
    if (count != 0)
        std::memcpy(data_.data() + position_, buffer, count);
    position_ += static_cast<int64_t>(count);
    return true;
}

bool ExpandingFileReader::Open(const std::string& path) {
    Close();
    if (!plain_.Open(path, "rb"))
        return false;
    uint8_t signature[sizeof(kSzddSignature)] = {};
    // A file shorter than the signature fails this read and so counts as plain.
    bool compressed = plain_.Read(signature, sizeof(signature)) && IsSzdd(signature);
    if (!compressed) {
        plainSize_ = plain_.Size();
        // Goes back over the signature bytes, so that the caller's first read starts at the
        // beginning of the file.
        if (plainSize_ < 0 || !plain_.Seek(0)) {
            plain_.Close();
            return false;
        }
        return true;
    }
    plain_.Close();
    auto bytes = ReadWholeFile(path);
    if (!bytes)
        return false;
    auto expanded = ExpandSzdd(*bytes);
    if (!expanded)
        return false;
    expanded_ = std::move(*expanded);
    // Set only once the expansion has succeeded; a failure above leaves the reader closed.
    expandedOpen_ = true;
    return true;
}

void ExpandingFileReader::Close() {
    plain_.Close();
    plainSize_ = 0;
    expanded_ = {};
    expandedOpen_ = false;
    position_ = 0;
}

bool ExpandingFileReader::Read(void* buffer, size_t count) {
    if (!expandedOpen_)
        return plain_.Read(buffer, count);
    auto size = static_cast<uint64_t>(expanded_.size());
    auto position = static_cast<uint64_t>(position_);
    if (position > size || count > size - position)
        return false;
    if (count != 0)
        std::memcpy(buffer, expanded_.data() + position, count);
    position_ += static_cast<int64_t>(count);
    return true;
}

uint8_t ExpandingFileReader::ReadByte() {
    uint8_t byte = 0;
    return Read(&byte, 1) ? byte : 0;
}

bool ExpandingFileReader::Seek(int64_t position) {
    if (!expandedOpen_)
        return plain_.Seek(position);
    if (position < 0)
        return false;
    position_ = position;
    return true;
}

bool ExpandingFileReader::Skip(int64_t delta) {
    if (!expandedOpen_)
        return plain_.Skip(delta);
    return Seek(position_ + delta);
}

int64_t ExpandingFileReader::Size() {
    if (expandedOpen_)
        return static_cast<int64_t>(expanded_.size());
    return plain_.IsOpen() ? plainSize_ : -1;
}

// The span points into expanded_, so it must not be used after the next Open or Close.
std::span<const uint8_t> ExpandingFileReader::InMemory() const {
    return expandedOpen_ ? std::span<const uint8_t>(expanded_) : std::span<const uint8_t>();
}

int64_t ExpandingFileReader::Tell() {
    return expandedOpen_ ? position_ : plain_.Tell();
}

// ReadByte gives 0 both for a stored 0 and at the end of the stream, so the loop stops in either
// case and the caller cannot tell which it was.
std::string ReadString(ByteStream& stream) {
    std::string text;
    for (uint8_t byte = stream.ReadByte(); byte != 0; byte = stream.ReadByte())
        text.push_back(static_cast<char>(byte));
    return text;
}

} // namespace ardunel
