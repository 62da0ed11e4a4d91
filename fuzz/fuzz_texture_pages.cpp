// Texture pages drawn as pictures from a texture directory and pages that may disagree: any
// directory the reader takes, laid out on pages of any length (entries running past their end
// drawn in part and marked), every page of the layout drawn.
// The input is a 32-bit little-endian length, the directory of that length, then the pages.
#include "formats/textures/pid_reader.h"
#include "formats/textures/swp_file.h"
#include "formats/textures/texture_page_picture.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

// The pages are read through a file, as the program reads them; a file in memory serves.
class MemoryFile {
public:
    explicit MemoryFile(std::span<const uint8_t> bytes) : fd_(memfd_create("swp", 0)) {
        if (fd_ < 0 || write(fd_, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
            throw std::runtime_error("no file in memory");
    }
    ~MemoryFile() { close(fd_); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    if (size < 4)
        return 0;
    std::span<const uint8_t> input(data + 4, size - 4);
    const size_t split = std::min<size_t>(size_t{data[0]} | size_t{data[1]} << 8 |
                                              size_t{data[2]} << 16 | size_t{data[3]} << 24,
                                          input.size());
    PidDirectory directory;
    if (!ParsePid(directory, input.first(split)))
        return 0;
    const std::span<const uint8_t> swp = input.subspan(split);
    TexturePagesResult laid = LayOutTexturePages(directory, swp.size());
    if (!laid.layout)
        return 0;
    const TexturePagesLayout& layout = *laid.layout;
    if (layout.UsedTotal() < 0 || layout.FreeTotal() < 0)
        throw std::logic_error("pages more than full");
    // Entries that run past the end of the pages are laid out with the bytes of them that exist.
    for (const PagedEntry& placed : layout.entries)
        if (placed.page < 0 || placed.page >= layout.pageCount ||
            directory.entries[placed.entry].swpOffset >= swp.size())
            throw std::logic_error("an entry placed outside the pages");
    MemoryFile file(swp);
    SwpFile pages;
    if (!pages.Open(file.Path()))
        throw std::runtime_error("the pages in memory cannot be opened");
    TexturePagePainter painter(directory, layout, pages);
    for (int64_t page = 0; page < layout.pageCount; ++page) {
        const RgbaImage* picture = painter.Draw(page, page % 2 == 0);
        if (picture == nullptr)
            throw std::logic_error("pages that were laid out cannot be drawn");
        if (picture->rgba.size() != size_t(kPageBytes) * 4)
            throw std::logic_error("a page picture of the wrong size");
    }
    return 0;
}
