// Texture directories: the reader, a write and read back, and setting up the page packers from
// what was read (a damaged packing record must be refused, never loop or exhaust memory).
#include "formats/textures/pid_reader.h"
#include "formats/textures/pid_writer.h"
#include "textures/pid_update.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ardunel;
    PidDirectory directory;
    if (!ParsePid(directory, std::span<const uint8_t>(data, size)))
        return 0;

    PidDirectory again;
    if (!ParsePid(again, SerializePid(directory)) || again != directory)
        throw std::logic_error("a directory does not survive a write and a read");

    TexturePackers packers;
    if (!SetUpTexturePackers(directory, packers).Ok())
        return 0;
    MipPairRule rule{.separateMipPairs = true, .firstImagePair = -1};
    for (int side = 256; side >= 64; side /= 2)
        packers.Second().Allocate(side, side, rule);
    packers.First().Allocate(16, 16);
    AssignPaletteTags(directory);
    return 0;
}
