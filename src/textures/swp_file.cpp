/*
 * Reads and writes byte ranges of the texture pages through one buffered stream, and the length at
 * the head of an SPZ. ReadAt and WriteAt seek first, which lets them come in any order and is what
 * C requires between reading and writing one stream. Written bytes may stay buffered until Size,
 * Sync or Close flushes them.
 */
#include "textures/swp_file.h"

#include "base/byte_cursor.h"
#include "platform/file_system.h"

#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {

bool SwpFile::Open(const std::string& path) {
    file_ = OpenFile(path, "r+b");
    return file_ != nullptr;
}

bool SwpFile::Close() {
    if (!file_)
        return true;
    bool ok = std::fflush(file_.get()) == 0;
    // release() gives up ownership so that the stream is not closed twice; fclose stands before ok
    // so that it runs even after a failed flush.
    ok = std::fclose(file_.release()) == 0 && ok;
    return ok;
}

std::optional<uint64_t> SwpFile::Size() const {
    if (!file_ || std::fflush(file_.get()) != 0)
        return std::nullopt;
    // fstat does not see buffered bytes, hence the flush above.
    struct stat info {};
    if (fstat(fileno(file_.get()), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

size_t SwpFile::ReadAt(uint64_t offset, std::span<uint8_t> data) {
    if (!file_ || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(data.data(), 1, data.size(), file_.get());
}

bool SwpFile::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
    if (!file_ || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return false;
    return std::fwrite(data.data(), 1, data.size(), file_.get()) == data.size();
}

bool SwpFile::Sync() {
    return file_ && std::fflush(file_.get()) == 0 && fsync(fileno(file_.get())) == 0;
}

bool WriteSpzSwpLength(std::FILE* spz, uint32_t length) {
    // Lowest byte first on any host: 0x00012000 becomes 00 20 01 00.
    uint8_t bytes[4] = {static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8),
                        static_cast<uint8_t>(length >> 16), static_cast<uint8_t>(length >> 24)};
    return spz != nullptr && std::fseek(spz, 0, SEEK_SET) == 0 &&
           std::fwrite(bytes, 1, sizeof bytes, spz) == sizeof bytes && std::fflush(spz) == 0;
}

std::optional<uint32_t> ReadSpzSwpLength(const std::string& spzPath) {
    FileHandle spz = OpenFile(spzPath, "rb");
    uint8_t bytes[4];
    if (!spz || std::fread(bytes, 1, sizeof bytes, spz.get()) != sizeof bytes)
        return std::nullopt;
    ByteCursor cursor(bytes);
    return cursor.U32();
}

} // namespace ardunel
