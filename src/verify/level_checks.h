#pragma once

#include <absl/container/flat_hash_set.h>
#include <string_view>
#include <vector>

namespace ardunel {

struct Mesh;
class VerificationState;

// More vertices or faces than this in one mesh is more than the game handles well; verify warns
// about such meshes, and the import cuts the meshes of models into pieces within it.
inline constexpr size_t kMaxMeshElements = 5000;

// The meshes that at least one instance shows, each once, in the order instances first use them.
class UsedMeshes {
public:
    void Reserve(size_t meshes);
    void Add(const Mesh* mesh);
    bool Contains(const Mesh* mesh) const { return set_.contains(mesh); }
    const std::vector<const Mesh*>& InOrder() const { return inOrder_; }

private:
    std::vector<const Mesh*> inOrder_;
    absl::flat_hash_set<const Mesh*> set_;
};

// The name an instance shares with its mesh: the instance name without a trailing hyphen and the
// digits after it ("house-12" gives "house"). A name not ending that way is its own base.
std::string_view InstanceBaseName(std::string_view instanceName);

// Checks each instance's name and mesh, and collects the meshes the instances use.
void CheckInstances(VerificationState& state, UsedMeshes& used);

// Checks each mesh of the scene: use, name, Type1 visibility, terrain textures and geometry.
void CheckMeshes(VerificationState& state, const UsedMeshes& used);

// Checks the values of each used mesh: the instances they name, then the rules of their classes
// and the classes the level must hold once. The messages come in that order: first every
// missing instance, then the class rules' findings mesh by mesh.
void CheckValues(VerificationState& state, const UsedMeshes& used);

// Warns about a mesh with no or too many vertices or faces, and counts faces with bad vertex or
// material indices and degenerate faces.
void CheckMeshGeometry(VerificationState& state, const Mesh& mesh);

} // namespace ardunel
