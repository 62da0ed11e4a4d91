#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ardunel {

// What the child process takes out of a ".3ds" file: the meshes already normalised, with their
// materials and normals, and the top-level object nodes evaluated at frame 0. It is plain data,
// so the parent can check it completely before anything of it reaches an import set.

struct ThreeDsVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
};

// Indices as the file stores them. Point indices are not checked against the point count yet:
// the conversion drops and reports faces that name points the mesh does not have.
struct ThreeDsFace {
    uint16_t a = 0;
    uint16_t b = 0;
    uint16_t c = 0;
    uint16_t material = 0;
};

// The names of three maps of a material; a map without a name leaves its name empty.
struct ThreeDsMaterial {
    std::string texture;
    std::string opacity;
    std::string bumpmap;
};

struct ThreeDsMesh {
    std::string name;
    // The normalisation taken away from the positions: half the largest extent, and the box
    // centre divided by it.
    float scale = 1.0f;
    std::array<float, 3> centre{};
    std::vector<ThreeDsVertex> vertices;
    std::vector<ThreeDsFace> faces;
    std::vector<ThreeDsMaterial> materials;
};

// A top-level object node other than "$$$DUMMY", evaluated at frame 0.
struct ThreeDsNode {
    std::string name;         // the name of the mesh it places
    std::string instanceName; // may be empty
    std::array<float, 3> pivot{};
    std::array<float, 3> position{};
    std::array<float, 4> rotation{0.0f, 0.0f, 0.0f, 1.0f}; // quaternion x, y, z, w
    std::array<float, 3> scale{1.0f, 1.0f, 1.0f};
};

struct ThreeDsModel {
    std::vector<ThreeDsMesh> meshes; // in the file's mesh order
    std::vector<ThreeDsNode> nodes;  // in the file's top-level node order
};

} // namespace ardunel
