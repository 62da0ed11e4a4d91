/*
 * Expands SZDD data held in memory by running libmspack's decompressor over blocks of memory
 * instead of files on disk. ExpandSzdd wraps the compressed bytes and the result vector in one
 * block each and passes their addresses to the library as file names. OpenMemory turns such a name
 * back into its block, and the read, write, seek and tell callbacks reach that block through the
 * handle. A block is either input or output, and each callback refuses the kind it does not serve.
 */
#include "platform/szdd_expander.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mspack.h>

namespace ardunel {

namespace {

// libmspack does all its input and output through a table of callbacks and hands the "file
// names" it was given straight to `open`. Ours name one of these blocks of memory.
struct MemoryFile {
    std::span<const uint8_t> input;
    // ReadMemory and SeekMemory both keep this at or below input.size(), so the subtraction that
    // yields the bytes left cannot wrap around.
    size_t position = 0;
    // Null marks an input block. The vector is borrowed and must outlive the block.
    std::vector<uint8_t>* output = nullptr;
    size_t outputLimit = 0;
};

// What `open` returns: libmspack only passes the handle back to the other callbacks.
struct OpenMemoryFile {
    MemoryFile* file;
};

MemoryFile* FileOf(mspack_file* handle) {
    return reinterpret_cast<OpenMemoryFile*>(handle)->file;
}

mspack_file* OpenMemory(mspack_system*, const char* name, int mode) {
    auto* file = reinterpret_cast<MemoryFile*>(const_cast<char*>(name));
    bool wantsOutput = mode != MSPACK_SYS_OPEN_READ;
    // The mode must fit the block: reading needs one without an output vector, every other mode
    // one with it.
    if (file == nullptr || wantsOutput != (file->output != nullptr))
        return nullptr;
    file->position = 0;
    return reinterpret_cast<mspack_file*>(new OpenMemoryFile{file});
}

void CloseMemory(mspack_file* handle) {
    delete reinterpret_cast<OpenMemoryFile*>(handle);
}

int ReadMemory(mspack_file* handle, void* buffer, int bytes) {
    MemoryFile* file = FileOf(handle);
    if (bytes < 0 || file->output != nullptr)
        return -1;
    // A read near the end is cut short: with 100 bytes of input and the position at 90, a request
    // for 32 returns 10, and the next one returns 0.
    size_t count = std::min(static_cast<size_t>(bytes), file->input.size() - file->position);
    // An empty span may have a null data pointer, which memcpy must not be given even for 0 bytes.
    if (count != 0)
        std::memcpy(buffer, file->input.data() + file->position, count);
    file->position += count;
    return static_cast<int>(count);
}

int WriteMemory(mspack_file* handle, void* buffer, int bytes) {
    MemoryFile* file = FileOf(handle);
    if (bytes < 0 || file->output == nullptr)
        return -1;
    // More output than the header announced means a damaged file; stop before it grows.
    if (static_cast<size_t>(bytes) > file->outputLimit - file->output->size())
        return -1;
    auto* bytesIn = static_cast<const uint8_t*>(buffer);
    file->output->insert(file->output->end(), bytesIn, bytesIn + bytes);
    return bytes;
}

int SeekMemory(mspack_file* handle, off_t offset, int mode) {
    MemoryFile* file = FileOf(handle);
    if (file->output != nullptr)
        return -1;
    off_t base = 0;
    if (mode == MSPACK_SYS_SEEK_CUR)
        base = static_cast<off_t>(file->position);
    else if (mode == MSPACK_SYS_SEEK_END)
        base = static_cast<off_t>(file->input.size());
    else if (mode != MSPACK_SYS_SEEK_START)
        return -1;
    off_t target = base + offset;
    // A target equal to the input size is allowed and stands at the end, where reads return 0.
    if (target < 0 || static_cast<uint64_t>(target) > file->input.size())
        return -1;
    file->position = static_cast<size_t>(target);
    return 0;
}

off_t TellMemory(mspack_file* handle) {
    MemoryFile* file = FileOf(handle);
    return static_cast<off_t>(file->output != nullptr ? file->output->size() : file->position);
}

void IgnoreMessage(mspack_file*, const char*, ...) {}

void* Allocate(mspack_system*, size_t bytes) {
    return std::malloc(bytes);
}

void Release(void* pointer) {
    std::free(pointer);
}

// The source comes first here, the reverse of memmove's order, so the arguments are swapped.
void Copy(void* source, void* target, size_t bytes) {
    std::memmove(target, source, bytes);
}

mspack_system MemorySystem() {
    mspack_system system{};
    system.open = OpenMemory;
    system.close = CloseMemory;
    system.read = ReadMemory;
    system.write = WriteMemory;
    system.seek = SeekMemory;
    system.tell = TellMemory;
    system.message = IgnoreMessage;
    system.alloc = Allocate;
    system.free = Release;
    system.copy = Copy;
    return system;
}

struct DecompressorDeleter {
    void operator()(msszdd_decompressor* decompressor) const {
        mspack_destroy_szdd_decompressor(decompressor);
    }
};

// Files of ours are limited to 2 GiB - 1 bytes.
constexpr uint64_t kMaxExpandedSize = std::numeric_limits<int32_t>::max();

} // namespace

bool IsSzdd(std::span<const uint8_t> data) {
    return data.size() >= sizeof(kSzddSignature) &&
           std::memcmp(data.data(), kSzddSignature, sizeof(kSzddSignature)) == 0;
}

std::optional<std::vector<uint8_t>> ExpandSzdd(std::span<const uint8_t> compressed) {
    if (!IsSzdd(compressed))
        return std::nullopt;
    // The self-test tells whether the library was built with the same off_t size as this program;
    // the seek and tell callbacks pass that type.
    int selfTest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selfTest);
    if (selfTest != MSPACK_ERR_OK)
        return std::nullopt;

    // The decompressor keeps a pointer to this table, so the table is declared first and thus
    // destroyed last.
    mspack_system system = MemorySystem();
    std::unique_ptr<msszdd_decompressor, DecompressorDeleter> decompressor(
        mspack_create_szdd_decompressor(&system));
    if (!decompressor)
        return std::nullopt;

    MemoryFile input{compressed};
    msszddd_header* header =
        decompressor->open(decompressor.get(), reinterpret_cast<const char*>(&input));
    if (header == nullptr)
        return std::nullopt;
    // A negative length must be caught before the cast to an unsigned type would turn it into a
    // huge one.
    if (header->length < 0 || static_cast<uint64_t>(header->length) > kMaxExpandedSize) {
        // The smart pointer releases the decompressor but not the header, so every path after a
        // successful open closes it by hand.
        decompressor->close(decompressor.get(), header);
        return std::nullopt;
    }

    std::vector<uint8_t> expanded;
    auto length = static_cast<size_t>(header->length);
    // Each compressed byte expands to a few at most; do not trust the header beyond that.
    expanded.reserve(std::min(length, compressed.size() * 9));
    // The announced length is also the write limit, so WriteMemory fails on the first block that
    // would exceed it.
    MemoryFile output{{}, 0, &expanded, length};
    int error =
        decompressor->extract(decompressor.get(), header, reinterpret_cast<const char*>(&output));
    decompressor->close(decompressor.get(), header);
    if (error != MSPACK_ERR_OK || expanded.size() != length)
        return std::nullopt;
    return expanded;
}

} // namespace ardunel
