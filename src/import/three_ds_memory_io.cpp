#include "import/three_ds_memory_io.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/io.h>

namespace ardunel {

namespace {

struct MemoryFile {
    std::span<const uint8_t> bytes;
    long position = 0;
};

Lib3dsBool NoError(void*) {
    return LIB3DS_FALSE;
}

long Seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* file = static_cast<MemoryFile*>(self);
    long base = 0;
    if (origin == LIB3DS_SEEK_CUR)
        base = file->position;
    else if (origin == LIB3DS_SEEK_END)
        base = static_cast<long>(file->bytes.size());
    // As fseek: a position before the start fails and leaves the position alone; one past the
    // end is allowed, and reading there gives nothing.
    if (offset < -base || (offset > 0 && base > LONG_MAX - offset))
        return -1;
    file->position = base + offset;
    return 0;
}

long Tell(void* self) {
    return static_cast<MemoryFile*>(self)->position;
}

size_t Read(void* self, void* buffer, size_t size) {
    auto* file = static_cast<MemoryFile*>(self);
    auto position = static_cast<size_t>(file->position);
    if (position >= file->bytes.size())
        return 0;
    size_t count = std::min(size, file->bytes.size() - position);
    std::memcpy(buffer, file->bytes.data() + position, count);
    file->position += static_cast<long>(count);
    return count;
}

size_t NoWrite(void*, const void*, size_t) {
    return 0;
}

} // namespace

Lib3dsFile* LoadThreeDsFromMemory(std::span<const uint8_t> bytes) {
    MemoryFile memory{bytes, 0};
    Lib3dsIo* io = lib3ds_io_new(&memory, NoError, Seek, Tell, Read, NoWrite);
    if (io == nullptr)
        return nullptr;
    Lib3dsFile* file = lib3ds_file_new();
    if (file != nullptr && !lib3ds_file_read(file, io)) {
        // What lib3ds_file_load does with a file it could not read: the partly read content
        // is lost with the process that made it.
        std::free(file);
        file = nullptr;
    }
    lib3ds_io_free(io);
    return file;
}

} // namespace ardunel
