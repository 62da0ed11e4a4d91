#include "import/import_set.h"

#include "app/context.h"

namespace ardunel {

void ImportSet::Clear() {
    instances.clear();
    meshesByName.clear();
    mergedMeshes.clear();
    lastFileLogged.clear();
}

void GatherScene(AppContext& ctx, ImportSet& set, Scene&& scene) {
    for (std::unique_ptr<Mesh>& mesh : scene.meshes) {
        if (ctx.detailedLog)
            ctx.LogMessage("  Mesh: %s\n", mesh->name.c_str());
        std::unique_ptr<Mesh>& slot = set.meshesByName[mesh->name];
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
        slot = std::move(mesh);
    }
    for (std::unique_ptr<Instance>& instance : scene.instances) {
        if (ctx.detailedLog)
            ctx.LogMessage("  Instance: %s\n", instance->name.c_str());
        set.instances.push_back(std::move(instance));
    }
    scene.instances.clear();
    scene.meshes.clear();
}

} // namespace ardunel
