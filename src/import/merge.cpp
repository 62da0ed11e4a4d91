#include "import/merge.h"

#include "base/first_by_name.h"
#include "base/report.h"
#include "model/value_names.h"
#include "verify/known_value_names.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <cmath>
#include <utility>

namespace ardunel {

namespace {

constexpr std::string_view kGeometryTypeValue = value_names::kGeometryType;
constexpr std::string_view kImportScaleValue = value_names::kImportScale;

// Meshes that were dropped or replaced, and the mesh that takes over their instances. The
// instances are re-pointed in one pass over the list once every mesh is merged, instead of
// keeping a list of instances per mesh; the dropped meshes are kept alive until then, so that no
// new object can take an address the instances still hold.
class MeshTakeovers {
public:
    // At most `expected` meshes are added; room for them is made at the first.
    explicit MeshTakeovers(size_t expected) : expected_(expected) {}

    void Add(std::unique_ptr<Mesh> dropped, Mesh* successor) {
        if (dropped_.empty()) {
            successors_.reserve(expected_);
            dropped_.reserve(expected_);
        }
        successors_[dropped.get()] = successor;
        dropped_.push_back(std::move(dropped));
    }
    void Repoint(Instance& instance) const {
        if (successors_.empty())
            return;
        // A successor can itself be replaced later by another object of its name.
        for (auto found = successors_.find(instance.mesh); found != successors_.end();
             found = successors_.find(instance.mesh))
            instance.mesh = found->second;
    }
    void Repoint(const std::vector<std::unique_ptr<Instance>>& instances) const {
        if (successors_.empty())
            return;
        for (const auto& instance : instances)
            Repoint(*instance);
    }

private:
    size_t expected_;
    absl::flat_hash_map<const Mesh*, Mesh*> successors_;
    std::vector<std::unique_ptr<Mesh>> dropped_;
};

// The meshes an imported instance may place once the meshes are merged: those that went into the
// level and the level's meshes that kept their place against an imported one. Collected while
// the meshes are merged, when each is at hand, so that no walk over the level's meshes is needed.
class PlaceableMeshes {
public:
    explicit PlaceableMeshes(size_t expected) { meshes_.reserve(expected); }
    void Add(const Mesh* mesh) { meshes_.insert(mesh); }
    bool Contains(const Mesh* mesh) const { return meshes_.contains(mesh); }

private:
    absl::flat_hash_set<const Mesh*> meshes_;
};

void SetGeometryType(Reporter& report, Mesh& mesh) {
    // A mesh that carries the geometry records it was read with must be written in their format.
    if (!mesh.keptGeometry.empty())
        return;
    mesh.geometryType = 2;
    const Value* member = FindChild(mesh.values.get(), kGeometryTypeValue);
    if (member == nullptr || member->type != ValueType::Int)
        return;
    int32_t type = member->IntValue();
    if (type == 1 || type == 2) {
        mesh.geometryType = type;
        return;
    }
    report.Problem({ProblemCode::ImportGeometryType, ObjectKind::Mesh, mesh.name},
                   "  NOTE: Invalid ext_GeometryType value \"%d\" in mesh %s (must be 1 or 2).\n",
                   type, mesh.name.c_str());
}

// Whether two meshes show the same shape: the same faces over the same points, within what a
// round trip through the geometry file keeps of the positions. Positions are normalised; the
// size goes to the instances, so that a mesh read from the level has no size of its own.
bool SameGeometry(const Mesh& a, const Mesh& b) {
    constexpr float kTolerance = 1e-4f;
    auto near = [](float x, float y) { return std::fabs(x - y) <= kTolerance; };
    if (a.vertices.size() != b.vertices.size() || a.faces.size() != b.faces.size())
        return false;
    for (size_t i = 0; i < a.faces.size(); ++i) {
        const Face& x = a.faces[i];
        const Face& y = b.faces[i];
        if (x.a != y.a || x.b != y.b || x.c != y.c)
            return false;
    }
    for (size_t i = 0; i < a.vertices.size(); ++i)
        for (int axis = 0; axis < 3; ++axis)
            if (!near(a.vertices[i].position[axis], b.vertices[i].position[axis]))
                return false;
    return true;
}

// A model mesh kept out by a level mesh of its name: when their shapes differ, the model's
// instances will show the level's shape, which the user must hear of.
void ReportKeptOut(Reporter& report, const ImportSet& set, const Mesh& levelMesh,
                   const Mesh& modelMesh) {
    if (SameGeometry(levelMesh, modelMesh)) {
        if (report.Detailed())
            report.Log("  Did not replace existing mesh: %s\n", modelMesh.name.c_str());
        return;
    }
    auto file = set.meshFiles.find(modelMesh.name);
    const std::string model = file == set.meshFiles.end() ? std::string() : file->second;
    report.Problem({ProblemCode::ImportMeshNameTaken, ObjectKind::Mesh, modelMesh.name, model},
                   "      WARNING: Mesh \"%s\" of \"%s\" (%zu faces) has the name of a level mesh "
                   "with other geometry (%zu faces); meshes are not replaced, so the level keeps "
                   "its own and the model's instances of it will show the level's mesh. Rename "
                   "the model's mesh, or replace meshes.\n",
                   modelMesh.name.c_str(), model.c_str(), modelMesh.faces.size(),
                   levelMesh.faces.size());
}

const char* ValuesNote(const Mesh& mesh) {
    return mesh.values ? ", hasValues" : "";
}

} // namespace

bool MergeImportSet(Reporter& report, const KnownValueIndex& knownValues, ImportSet& set,
                    Scene& level, const ImportOptions& options) {
    bool changed = false;
    FirstByName<Mesh> levelMeshes(level.meshes, set.meshesByName.size());
    // Replaced level meshes hand their instances to the imported mesh; imported meshes that are
    // not let in hand the imported instances to the level's mesh of their name.
    MeshTakeovers replacedInLevel(set.meshesByName.size());
    MeshTakeovers keptOut(set.meshesByName.size());
    PlaceableMeshes placeable(set.meshesByName.size());
    set.mergedMeshes.clear();
    set.mergedMeshNames = {};
    set.mergedInstanceNames = {};
    level.meshes.reserve(level.meshes.size() + set.meshesByName.size());
    set.mergedMeshes.reserve(set.meshesByName.size());
    // Reserved for the whole set, so that the lists of names do not grow step by step.
    size_t meshNameBytes = 0;
    for (const auto& entry : set.meshesByName)
        meshNameBytes += entry.first.size();
    set.mergedMeshNames.added.reserve(set.meshesByName.size(), meshNameBytes);
    set.mergedMeshNames.replaced.reserve(set.meshesByName.size(), meshNameBytes);

    report.Log("\nImporting meshes...\n");
    for (auto& [name, mesh] : set.meshesByName) {
        if (!report.Proceed()) {
            // The replaced and dropped meshes die with this function: no instance may keep them.
            replacedInLevel.Repoint(level.instances);
            keptOut.Repoint(set.instances);
            return changed;
        }
        if (mesh->values)
            NormaliseValueNames(knownValues, *mesh->values);
        SetGeometryType(report, *mesh);
        std::optional<size_t> existing = levelMeshes.Find(mesh->name);
        if (!existing) {
            if (report.Detailed())
                report.Log("  Added mesh: %s, type%d%s\n", mesh->name.c_str(), mesh->geometryType,
                           ValuesNote(*mesh));
            set.mergedMeshes.push_back(mesh.get());
            placeable.Add(mesh.get());
            set.mergedMeshNames.added.push_back(mesh->name);
            level.meshes.push_back(std::move(mesh));
            levelMeshes.Appended(level.meshes.size() - 1);
            changed = true;
            continue;
        }
        std::unique_ptr<Mesh>& old = level.meshes[*existing];
        if (options.replaceMeshes) {
            if (HasValue(old->values.get(), kImportScaleValue) &&
                !HasValue(mesh->values.get(), kImportScaleValue) && options.useStoredScale)
                SetObjectFloat(*mesh, kImportScaleValue,
                               GetFloat(old->values.get(), kImportScaleValue, 1.0f));
            if (report.Detailed())
                report.Log("  Replaced mesh: %s, type%d%s\n", mesh->name.c_str(),
                           mesh->geometryType, ValuesNote(*mesh));
            set.mergedMeshes.push_back(mesh.get());
            placeable.Add(mesh.get());
            set.mergedMeshNames.replaced.push_back(mesh->name);
            Mesh* successor = mesh.get();
            replacedInLevel.Add(std::exchange(old, std::move(mesh)), successor);
            changed = true;
        } else {
            ReportKeptOut(report, set, *old, *mesh);
            placeable.Add(old.get());
            keptOut.Add(std::move(mesh), old.get());
        }
    }
    set.meshesByName.clear();
    keptOut.Repoint(set.instances);

    FirstByName<Instance> levelInstances(
        level.instances, set.instances.size(),
        [&replacedInLevel](Instance& instance) { replacedInLevel.Repoint(instance); });
    level.instances.reserve(level.instances.size() + set.instances.size());
    size_t instanceNameBytes = 0;
    for (const auto& instance : set.instances)
        instanceNameBytes += instance->name.size();
    set.mergedInstanceNames.added.reserve(set.instances.size(), instanceNameBytes);
    set.mergedInstanceNames.replaced.reserve(set.instances.size(), instanceNameBytes);
    report.Log("\nImporting instances...\n");
    for (std::unique_ptr<Instance>& instance : set.instances) {
        if (!report.Proceed())
            return changed;
        std::optional<size_t> existing = levelInstances.Find(instance->name);
        if (existing && !options.replaceInstances) {
            if (report.Detailed())
                report.Log("  Did not replace existing instance: %s\n", instance->name.c_str());
            continue;
        }
        Mesh* mesh = instance->mesh;
        if (mesh == nullptr || !placeable.Contains(mesh)) {
            report.Problem(
                {ProblemCode::ImportInstanceNoMesh, ObjectKind::Instance, instance->name},
                "      ERROR: instance %s places a mesh that is not in the level. "
                "(skipping)\n",
                instance->name.c_str());
            continue;
        }
        bool storedScale = HasValue(mesh->values.get(), kImportScaleValue, ValueType::Float);
        float factor = GetFloat(mesh->values.get(), kImportScaleValue, options.scaleFactor);
        if (options.saveScale)
            SetObjectFloat(*mesh, kImportScaleValue, factor);
        for (int axis = 0; axis < 3; ++axis)
            instance->position[axis] = instance->position[axis] * factor + options.offset[axis];
        instance->scale *= factor;

        const char* verb = existing ? "Replaced" : "Added";
        (existing ? set.mergedInstanceNames.replaced : set.mergedInstanceNames.added)
            .push_back(instance->name);
        Instance* merged = instance.get();
        if (existing) {
            level.instances[*existing] = std::move(instance);
        } else {
            level.instances.push_back(std::move(instance));
            levelInstances.Appended(level.instances.size() - 1);
        }
        changed = true;
        if (report.Detailed()) {
            report.Log("  %s instance: %s", verb, merged->name.c_str());
            if (storedScale)
                report.Log("  (ImportScale=%g)", static_cast<double>(factor));
            report.Log("\n");
        }
    }
    set.instances.clear();
    return changed;
}

} // namespace ardunel
