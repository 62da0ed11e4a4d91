#pragma once

#include "model/value.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ardunel {

using Vector2 = std::array<float, 2>;
using Vector3 = std::array<float, 3>;

// One triangle: three indices into the mesh's vertices, the index of its material and flags
// that the second geometry format carries.
struct Face {
    uint32_t a = 0;
    uint32_t b = 0;
    uint32_t c = 0;
    uint32_t material = 0;
    uint32_t flags = 0;

    bool operator==(const Face&) const = default;
};

struct Vertex {
    Vector3 position{};
    Vector2 uv{};
    Vector3 normal{};

    bool operator==(const Vertex&) const = default;
};

// The bitmap names of one texture set; `opacity` and `bumpmap` may be empty.
struct Material {
    std::string texture;
    std::string opacity;
    std::string bumpmap;

    bool operator==(const Material&) const = default;
};

// One shape of a scene. A mesh read from a file keeps its geometry and mapping records word
// for word, so that writing it back gives the bytes the game's tools wrote; whoever changes its
// geometry must empty `keptGeometry` and `keptMapping`.
struct Mesh {
    // The fields that merges and indexes read for every mesh come first, so that a walk over a
    // large level touches one or two cache lines of each mesh.
    std::string name;
    // The mesh's KScript, by convention a group named like the mesh; owned by the mesh.
    std::unique_ptr<Value> values;
    // Reference of the mesh's record in the geometry file last written; -1 after a reset.
    int32_t dirRef = -1;
    // Geometry record format: 1, or anything else for format 2.
    int32_t geometryType = 2;
    // The geometry and mapping records as read, or empty.
    std::vector<uint32_t> keptGeometry;
    std::vector<uint32_t> keptMapping;
    std::vector<Face> faces;
    std::vector<Vertex> vertices;
    std::vector<Material> materials;
    // Three floats at the head of the geometry record, carried through unchanged.
    Vector3 geometryVector{};
    std::array<uint8_t, 3> colour{};
    // Import-side scale and centre; not stored in scene files.
    float scale = 1.0f;
    Vector3 centre{};
    // Five words at the end of the material record, carried through unchanged.
    std::array<uint32_t, 5> materialTail{};
};

// One placed object. It shows a mesh of the same scene and owns nothing but its name; its
// KScript is the mesh's.
struct Instance {
    std::string name;
    Mesh* mesh = nullptr;
    Vector3 position{};
    Vector3 rotation{};
    float scale = 1.0f;
};

// The contents of one geometry file. The scene owns its meshes and instances; every instance
// points to one of the scene's meshes. Lists keep file or insertion order, and the writers
// follow it.
class Scene {
public:
    Scene() = default;
    Scene(Scene&&) = default;
    Scene& operator=(Scene&&) = default;
    virtual ~Scene();

    // Destroys every instance, then every mesh with its values.
    void Clear();

    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<std::unique_ptr<Mesh>> meshes;
};

// Meshes and instances to write as one geometry file without owning them, such as a model
// taken out of a level. Every instance's mesh should be among `meshes`; the writer leaves out
// an instance whose mesh is not. The writer updates fields of the objects (references and
// value-table numbers), hence the pointers are not const.
struct SceneView {
    SceneView() = default;
    explicit SceneView(Scene& scene);

    std::vector<Mesh*> meshes;
    std::vector<Instance*> instances;
};

// A new mesh in the reset state.
std::unique_ptr<Mesh> CreateMesh();

// Returns the mesh to its initial state and destroys its values. `centre` is left alone.
void ResetMesh(Mesh& mesh);

// SetFloat on the mesh's group, giving the mesh a group named after it when it has none (a single
// value that is not a group becomes that group's first member).
void SetObjectFloat(Mesh& mesh, std::string_view name, float value);

// Gives the instance's mesh the value group that the instance's file record names.
// `group` is that group or null; `holder` owns it while no mesh does (and is left empty when
// the mesh takes it). A mesh keeps the first group it gets, and a group stays with the first
// mesh that took it. True when the mesh ends up with exactly `group` (or with no group when
// `group` is null).
bool AttachValues(Instance& instance, Value* group, std::unique_ptr<Value>& holder);

} // namespace ardunel
