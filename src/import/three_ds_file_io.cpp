#include "import/three_ds_file_io.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/io.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ardunel {

namespace {

constexpr size_t kWindowBytes = size_t{64} << 10;
// Beyond this a file cannot be one of ours, nor one lib3ds could address.
constexpr off_t kMaxFileBytes = (off_t{1} << 31) - 1;

// The file as lib3ds sees it: a position, and the window of bytes last read around it.
struct WindowedFile {
    int fd = -1;
    long size = 0;
    long position = 0;
    std::vector<uint8_t> window = std::vector<uint8_t>(kWindowBytes);
    long windowStart = 0;
    size_t windowLength = 0;
};

// Reads up to `count` bytes at `offset`; fewer only at the end of the file or on an error.
size_t ReadAt(int fd, uint8_t* out, size_t count, long offset) {
    size_t done = 0;
    while (done < count) {
        ssize_t got = pread(fd, out + done, count - done, offset + static_cast<long>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<size_t>(got);
    }
    return done;
}

Lib3dsBool NoError(void*) {
    return LIB3DS_FALSE;
}

long Seek(void* self, long offset, Lib3dsIoSeek origin) {
    auto* file = static_cast<WindowedFile*>(self);
    long base = 0;
    if (origin == LIB3DS_SEEK_CUR)
        base = file->position;
    else if (origin == LIB3DS_SEEK_END)
        base = file->size;
    // As fseek: a position before the start fails and leaves the position alone; one past the
    // end is allowed, and reading there gives nothing.
    if (offset < -base || (offset > 0 && base > LONG_MAX - offset))
        return -1;
    file->position = base + offset;
    return 0;
}

long Tell(void* self) {
    return static_cast<WindowedFile*>(self)->position;
}

size_t Read(void* self, void* buffer, size_t size) {
    auto* file = static_cast<WindowedFile*>(self);
    auto* out = static_cast<uint8_t*>(buffer);
    size_t copied = 0;
    while (copied < size && file->position < file->size) {
        long inWindow = file->position - file->windowStart;
        if (inWindow < 0 || static_cast<size_t>(inWindow) >= file->windowLength) {
            // Blocks larger than the window go straight to their destination.
            size_t wanted =
                std::min(size - copied, static_cast<size_t>(file->size - file->position));
            if (wanted >= kWindowBytes) {
                size_t got = ReadAt(file->fd, out + copied, wanted, file->position);
                copied += got;
                file->position += static_cast<long>(got);
                break;
            }
            file->windowStart = file->position;
            file->windowLength =
                ReadAt(file->fd, file->window.data(), kWindowBytes, file->position);
            if (file->windowLength == 0)
                break;
            inWindow = 0;
        }
        size_t count = std::min(size - copied, file->windowLength - static_cast<size_t>(inWindow));
        std::memcpy(out + copied, file->window.data() + inWindow, count);
        copied += count;
        file->position += static_cast<long>(count);
    }
    return copied;
}

size_t NoWrite(void*, const void*, size_t) {
    return 0;
}

Lib3dsFile* Parse(WindowedFile& windowed) {
    Lib3dsIo* io = lib3ds_io_new(&windowed, NoError, Seek, Tell, Read, NoWrite);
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

} // namespace

Lib3dsFile* LoadThreeDsFromFile(const std::string& path) {
    WindowedFile windowed;
    // Only the descriptor is read, through the window; "e" closes it on exec.
    FileHandle opened = OpenFile(path, "rbe");
    if (!opened)
        return nullptr;
    windowed.fd = fileno(opened.get());
    struct stat info {};
    Lib3dsFile* file = nullptr;
    if (fstat(windowed.fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxFileBytes) {
        windowed.size = static_cast<long>(info.st_size);
        file = Parse(windowed);
    }
    return file;
}

} // namespace ardunel
