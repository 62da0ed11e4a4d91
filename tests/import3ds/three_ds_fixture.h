#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel::test {

// Small ".3ds" files for the tests, written with lib3ds's own writer so that what the tests
// read is what the library produces.

struct FixtureMaterial {
    std::string name;
    std::string texture;
    std::string opacity;
    std::string bumpmap;
};

struct FixtureFace {
    uint16_t a = 0, b = 0, c = 0;
    std::string material;
    uint32_t smoothing = 0;
};

struct FixtureMesh {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels;
    std::vector<FixtureFace> faces;
    // Rows of lib3ds's 4x4 matrix (the last column is not stored); identity when absent.
    std::optional<std::array<std::array<float, 4>, 4>> matrix;
};

struct FixtureNode {
    enum class Kind { Object, Camera };
    Kind kind = Kind::Object;
    std::string name;
    std::string instance;
    uint16_t id = 0;
    std::optional<uint16_t> parent; // the id of the parent node, inserted before this one
    std::array<float, 3> pivot{};
    std::optional<std::array<float, 3>> position; // one key at frame 0 when present
    // One rotation key at frame 0 when present: an axis and an angle in radians.
    std::optional<std::pair<std::array<float, 3>, float>> rotation;
    std::optional<std::array<float, 3>> scale;
};

struct FixtureFile {
    std::vector<FixtureMaterial> materials;
    std::vector<FixtureMesh> meshes;
    std::vector<FixtureNode> nodes;
    // After building, the node with this id names itself as its parent (a damaged file that
    // lib3ds cannot build in memory the ordinary way).
    std::optional<uint16_t> selfParentNode;
};

// Writes the file; false when lib3ds could not.
bool WriteThreeDsFile(const FixtureFile& fixture, const std::string& path);

// The same, returning the bytes.
std::vector<uint8_t> ThreeDsFileBytes(const FixtureFile& fixture);

// The offset of the first chunk with the id `chunk` in a file's chunk tree, searched depth
// first through the container chunks lib3ds writes; for damaging files in tests.
std::optional<size_t> FindChunk(const std::vector<uint8_t>& bytes, uint16_t chunk);

// A file with a bit of everything: two meshes with texels and materials, nodes with pivot,
// instance name and keys, and a "$$$DUMMY" node.
FixtureFile SampleFixture();

} // namespace ardunel::test
