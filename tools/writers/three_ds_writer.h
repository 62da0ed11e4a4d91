#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {

// A small ".3ds" file described field by field, written with lib3ds's own writer so that what
// the program later reads is what the library produces. The sample models and the tests' model
// files are made with it.

struct ThreeDsMaterialPlan {
    std::string name;
    std::string texture;
    std::string opacity;
    std::string bumpmap;
};

struct ThreeDsFacePlan {
    uint16_t a = 0, b = 0, c = 0;
    std::string material;
    uint32_t smoothing = 0;
};

struct ThreeDsMeshPlan {
    std::string name;
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 2>> texels;
    std::vector<ThreeDsFacePlan> faces;
    // Rows of lib3ds's 4x4 matrix (the last column is not stored); identity when absent.
    std::optional<std::array<std::array<float, 4>, 4>> matrix;
};

struct ThreeDsNodePlan {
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

struct ThreeDsFilePlan {
    std::vector<ThreeDsMaterialPlan> materials;
    std::vector<ThreeDsMeshPlan> meshes;
    std::vector<ThreeDsNodePlan> nodes;
    // After building, the node with this id names itself as its parent (a damaged file that
    // lib3ds cannot build in memory the ordinary way).
    std::optional<uint16_t> selfParentNode;
};

// Writes the file; false when lib3ds could not.
bool WriteThreeDsFile(const ThreeDsFilePlan& plan, const std::string& path);

} // namespace ardunel
