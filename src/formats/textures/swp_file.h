#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace ardunel {

// The level's texture pages, open for reading what an update writes over. The file is large, so
// a save changes it in place and never rewrites it whole.
class SwpFile {
public:
    // Opens an existing file; false when it is missing or cannot be read.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    void Close() { file_.reset(); }

    std::optional<uint64_t> Size() const;
    // Reads up to data.size() bytes at `offset`; the number read (short at the end of the file).
    size_t ReadAt(uint64_t offset, std::span<uint8_t> data);

private:
    FileHandle file_;
};

// The SPZ's first four bytes: the length of the SWP it belongs to.
std::optional<uint32_t> ReadSpzSwpLength(const std::string& spzPath);

} // namespace ardunel
