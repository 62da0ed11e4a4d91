/*
 * Reads stretches of the texture pages through one open file handle, and the length kept at the
 * start of an SPZ. Without an open file, Size gives nothing and ReadAt reads 0 bytes.
 */
#include "formats/textures/swp_file.h"

#include "base/byte_cursor.h"
#include "platform/file_system.h"

#include <sys/stat.h>

namespace ardunel {

bool SwpFile::Open(const std::string& path) {
    // A failed open also gives up the file held before.
    file_ = OpenFile(path, "rb");
    return file_ != nullptr;
}

std::optional<uint64_t> SwpFile::Size() const {
    if (!file_)
        return std::nullopt;
    struct stat info {};
    if (fstat(fileno(file_.get()), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

size_t SwpFile::ReadAt(uint64_t offset, std::span<uint8_t> data) {
    // Each call seeks first, so reads may come in any order.
    if (!file_ || fseeko(file_.get(), static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(data.data(), 1, data.size(), file_.get());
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
