#include "model/scene.h"

namespace ardunel {

Scene::~Scene() {
    Clear();
}

void Scene::Clear() {
    instances.clear();
    meshes.clear();
}

SceneView::SceneView(Scene& scene) {
    meshes.reserve(scene.meshes.size());
    for (auto& mesh : scene.meshes)
        meshes.push_back(mesh.get());
    instances.reserve(scene.instances.size());
    for (auto& instance : scene.instances)
        instances.push_back(instance.get());
}

std::unique_ptr<Mesh> CreateMesh() {
    return std::make_unique<Mesh>();
}

void ResetMesh(Mesh& mesh) {
    mesh.faces.clear();
    mesh.vertices.clear();
    mesh.materials.clear();
    mesh.geometryVector = {};
    mesh.colour = {};
    mesh.scale = 1.0f;
    mesh.materialTail = {};
    mesh.keptGeometry.clear();
    mesh.keptMapping.clear();
    mesh.dirRef = -1;
    mesh.geometryType = 2;
    mesh.name.clear();
    mesh.values.reset();
}

bool AttachValues(Instance& instance, Value* group, std::unique_ptr<Value>& holder) {
    Mesh* mesh = instance.mesh;
    if (mesh == nullptr)
        return false;
    if (group == nullptr)
        return !mesh->values;
    if (mesh->values)
        return mesh->values.get() == group;
    // Another mesh already owns the group. Sharing it would leave two owners; the second
    // mesh stays without values.
    if (holder.get() != group)
        return false;
    mesh->values = std::move(holder);
    return true;
}

void SetObjectFloat(Mesh& mesh, std::string_view name, float value) {
    if (!mesh.values) {
        mesh.values = MakeValue(ValueType::Group, mesh.name);
    } else if (!mesh.values->IsGroup()) {
        // A single value holds no members: it becomes the first member of a group named like
        // the mesh, as a mesh's values usually are, so that the new one has a place.
        auto group = MakeValue(ValueType::Group, mesh.name);
        group->children.push_back(std::move(mesh.values));
        mesh.values = std::move(group);
    }
    SetFloat(mesh.values.get(), name, value);
}

} // namespace ardunel
