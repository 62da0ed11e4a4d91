#pragma once

#include "model/scene.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardunel {

// What the child process takes out of a ".3ds" file, one mesh and one node at a time: the
// meshes already normalised, with their materials and normals, and the top-level object nodes
// evaluated at frame 0.

struct ThreeDsVertex {
    std::array<float, 3> position{};
    std::array<float, 2> uv{};
    std::array<float, 3> normal{0.0f, 0.0f, 1.0f};
};

// Indices as the file stores them, not yet checked against the point count.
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

    bool operator==(const ThreeDsMaterial&) const = default;
};

struct ThreeDsMesh {
    std::string name;
    // The normalisation taken away from the positions: half the largest extent, and the box
    // centre divided by it.
    float scale = 1.0f;
    std::array<float, 3> centre{};
    // The mesh's colour in the level; 3DS files give every mesh the same grey.
    std::array<uint8_t, 3> colour{100, 100, 100};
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

// What the parent makes of the child's message: meshes of the level's own kind, checked, and
// the nodes that place them.
struct ThreeDsLoadedMesh {
    std::unique_ptr<Mesh> mesh;
    // Faces that named points the mesh does not have; they were left out.
    size_t skippedFaces = 0;
};

// An image stored inside a model file (a ".glb" keeps its textures so): the texture name its
// materials were given, and the bytes of the image file as the model holds them. They are
// decoded, like any image, only in a child process.
struct ThreeDsEmbeddedImage {
    std::string name;
    std::vector<uint8_t> bytes;
};

// A map whose reference in the model file says more than its texture name: a path into a folder
// ("textures/wood.png"), a URI, an absolute path. The parent looks for the bitmap there.
struct ThreeDsTextureReference {
    std::string name;      // the texture name the materials were given
    std::string reference; // the map's path as the model file holds it

    bool operator==(const ThreeDsTextureReference&) const = default;
};

// A name longer than a level name holds, and what it was cut to.
struct ThreeDsCutName {
    std::string cut;      // the name in the level
    std::string original; // the name in the model file, at most kThreeDsMaxReferenceBytes

    bool operator==(const ThreeDsCutName&) const = default;
};

// One value of an object's own properties as a model file carries them (glTF "extras", FBX user
// properties), in a flat list in which a group's members follow it one level deeper. An array
// is a group whose members all take its name.
struct ThreeDsProperty {
    uint8_t depth = 0; // 0 for the object's own properties
    ValueType type = ValueType::Int;
    std::string name;
    std::string text;     // a String's text
    uint32_t payload = 0; // a Bool's, Int's or Float's bits, as Value keeps them

    bool operator==(const ThreeDsProperty&) const = default;
};

// The properties of the node that first places a mesh: the mesh's values, as a values file would
// give them. `leftOut` counts properties no value can hold (vectors, numbers that are not finite,
// names or texts too long, groups too deep or too many).
struct ThreeDsProperties {
    std::string mesh;
    std::vector<ThreeDsProperty> values;
    uint16_t leftOut = 0;

    bool operator==(const ThreeDsProperties&) const = default;
};

struct ThreeDsModel {
    std::vector<ThreeDsLoadedMesh> meshes; // in the file's mesh order
    std::vector<ThreeDsNode> nodes;        // in the file's top-level node order
    // Materials with an opacity or bump map stored inside the model file, or a texture there
    // that could not be taken: those maps are left out.
    std::vector<std::string> embeddedTextureMaterials;
    std::vector<ThreeDsEmbeddedImage> embeddedImages;
    std::vector<ThreeDsTextureReference> textureReferences;
    std::vector<ThreeDsCutName> cutNames;
    std::vector<ThreeDsProperties> properties;
};

} // namespace ardunel
