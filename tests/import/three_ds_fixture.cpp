/*
 * Writes a planned ".3ds" file to bytes and finds chunks in those bytes. ThreeDsFileBytes goes
 * through a temporary file, since the writer takes a path, and SampleFixture supplies a plan to
 * pass it. FindChunk hands the whole buffer to FindIn, which calls itself on the inside of each
 * container chunk and returns offsets counted from the start of the buffer.
 */
#include "three_ds_fixture.h"

#include "support/temp_dir.h"

namespace ardunel::test {

namespace {

constexpr uint16_t kContainers[] = {
    0x4D4D, // main
    0x3D3D, // editor data
    0x4000, // named object (a name first)
    0x4100, // triangle mesh
    0x4120, // face list (the faces first)
    0xAFFF, // material
    0xB000, // keyframer data
    0xB002, // object node
};

uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
    // The top byte is widened to unsigned first; as an int, 0x80 << 24 would not fit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

std::optional<size_t> FindIn(const std::vector<uint8_t>& bytes, size_t begin, size_t end,
                             uint16_t wanted) {
    size_t at = begin;
    while (at + 6 <= end) {
        auto id = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        uint32_t length = Little32(bytes, at + 2);
        if (id == wanted)
            return at;
        // A length under 6 cannot cover the chunk's own header, and 0 would keep the loop on the
        // same chunk for ever.
        if (length < 6 || at + length > end)
            return std::nullopt;
        size_t inner = at + 6;
        if (id == 0x4000)
            while (inner < at + length && bytes[inner++] != 0) {
            }
        // Sub-chunks follow a 2-byte face count and 8 bytes a face: with 2 faces they start 18
        // bytes further on.
        if (id == 0x4120)
            inner += 2 + 8 * size_t(bytes[inner] | bytes[inner + 1] << 8);
        for (uint16_t container : kContainers)
            if (id == container)
                if (auto found = FindIn(bytes, inner, at + length, wanted))
                    return found;
        at += length;
    }
    return std::nullopt;
}

} // namespace

std::vector<uint8_t> ThreeDsFileBytes(const FixtureFile& fixture) {
    TempDir dir;
    std::string path = dir.File("fixture.3ds");
    // A failed write shows up as an empty vector.
    if (!WriteThreeDsFile(fixture, path))
        return {};
    return ReadFileBytes(path);
}

std::optional<size_t> FindChunk(const std::vector<uint8_t>& bytes, uint16_t chunk) {
    return FindIn(bytes, 0, bytes.size(), chunk);
}

FixtureFile SampleFixture() {
    FixtureFile file;
    file.materials = {{"Stone", "STONE.BMP", "", "STONEB.BMP"},
                      {"Wood", "wood.bmp", "woodmask.bmp", ""}};
    FixtureMesh box;
    box.name = "Box";
    box.points = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 1}};
    box.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    box.faces = {{0, 1, 2, "Wood", 1}, {0, 2, 3, "Stone", 1}};
    FixtureMesh plate;
    plate.name = "Plate";
    plate.points = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}};
    plate.faces = {{0, 1, 2, "Default", 0}};
    file.meshes = {box, plate};

    FixtureNode boxNode;
    boxNode.name = "Box";
    boxNode.instance = "Box01";
    boxNode.id = 1;
    boxNode.pivot = {1, 0, 0};
    boxNode.position = {10, 20, 30};
    boxNode.rotation = {{{0, 0, 1}, 0.5f}};
    boxNode.scale = {2, 2, 2};
    FixtureNode plateNode;
    plateNode.name = "Plate";
    plateNode.id = 2;
    FixtureNode dummy;
    dummy.name = "$$$DUMMY";
    dummy.id = 3;
    file.nodes = {boxNode, plateNode, dummy};
    return file;
}

} // namespace ardunel::test
