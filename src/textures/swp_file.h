#pragma once

#include "platform/file_system.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

namespace ardunel {

// The level's texture pages, open for reading and writing in place: the file is large, so it is
// never rewritten whole.
class SwpFile {
public:
    // Opens an existing file; false when it is missing or cannot be written.
    bool Open(const std::string& path);
    bool IsOpen() const { return file_ != nullptr; }
    // Closes the file; false when buffered data could not be written.
    bool Close();

    std::optional<uint64_t> Size() const;
    // Reads up to data.size() bytes at `offset`; the number read (short at the end of the file).
    size_t ReadAt(uint64_t offset, std::span<uint8_t> data);
    bool WriteAt(uint64_t offset, std::span<const uint8_t> data);
    // Pushes everything written so far to the disk.
    bool Sync();

private:
    FileHandle file_;
};

// The SPZ's first four bytes: the length of the SWP it belongs to.
bool WriteSpzSwpLength(std::FILE* spz, uint32_t length);
std::optional<uint32_t> ReadSpzSwpLength(const std::string& spzPath);

} // namespace ardunel
