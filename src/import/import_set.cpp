/*
 * Empties the set of gathered objects, and moves whole scenes into it while keeping each gathered
 * instance's mesh pointer in step when a mesh is replaced.
 */
#include "import/import_set.h"

#include "base/report.h"

namespace ardunel {

void ImportSet::Clear() {
    instances.clear();
    meshesByName.clear();
    mergedMeshes.clear();
    mergedMeshNames = {};
    mergedInstanceNames = {};
    lastFileLogged.clear();
    embeddedImages.clear();
    textureSources.clear();
    meshFiles.clear();
}

void GatherScene(Reporter& report, ImportSet& set, Scene&& scene) {
    for (std::unique_ptr<Mesh>& mesh : scene.meshes) {
        if (report.Detailed())
            report.Log("  Mesh: %s\n", mesh->name.c_str());
        std::unique_ptr<Mesh>& slot = set.meshesByName[mesh->name];
        // The slot owns the older mesh, and the assignment below destroys it, so every instance
        // placing it must be pointed at the newer one first.
        if (slot) {
            Mesh* older = slot.get();
            for (auto& instance : set.instances) {
                if (instance->mesh == older)
                    instance->mesh = mesh.get();
            }
            // Instances of this scene that still place the older mesh follow too.
            for (auto& instance : scene.instances) {
                if (instance->mesh == older)
                    instance->mesh = mesh.get();
            }
        }
        // Only ownership moves; the mesh stays at its address, so the pointers set above remain
        // good.
        slot = std::move(mesh);
    }
    for (std::unique_ptr<Instance>& instance : scene.instances) {
        if (report.Detailed())
            report.Log("  Instance: %s\n", instance->name.c_str());
        set.instances.push_back(std::move(instance));
    }
    scene.instances.clear();
    scene.meshes.clear();
}

} // namespace ardunel
