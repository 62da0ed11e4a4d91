#include "import/merge.h"

#include "base/report.h"
#include "values/value_names.h"
#include "verify/known_value_names.h"

#include <unordered_map>
#include <unordered_set>

namespace ardunel {

namespace {

constexpr std::string_view kGeometryTypeValue = value_names::kGeometryType;
constexpr std::string_view kImportScaleValue = value_names::kImportScale;

// The index of the first object of each name in a list, kept up to date as objects are
// appended (a replacement keeps its place and its name).
template <typename T> class FirstByName {
public:
    FirstByName(const std::vector<std::unique_ptr<T>>& list, size_t expectedAdditions) {
        index_.reserve(list.size() + expectedAdditions);
        for (size_t i = 0; i < list.size(); ++i)
            index_.try_emplace(list[i]->name, i);
    }
    std::optional<size_t> Find(const std::string& name) const {
        auto found = index_.find(name);
        if (found == index_.end())
            return std::nullopt;
        return found->second;
    }
    void Appended(const std::string& name, size_t position) { index_.try_emplace(name, position); }

private:
    std::unordered_map<std::string, size_t> index_;
};

// Which instances place each mesh, so that re-pointing them does not scan every instance.
using InstancesByMesh = std::unordered_map<const Mesh*, std::vector<Instance*>>;

InstancesByMesh GroupByMesh(const std::vector<std::unique_ptr<Instance>>& instances) {
    InstancesByMesh groups;
    groups.reserve(instances.size());
    for (const auto& instance : instances)
        groups[instance->mesh].push_back(instance.get());
    return groups;
}

void MovePlacements(InstancesByMesh& groups, const Mesh* from, Mesh* to) {
    auto found = groups.find(from);
    if (found == groups.end())
        return;
    std::vector<Instance*> moved = std::move(found->second);
    groups.erase(found);
    for (Instance* instance : moved)
        instance->mesh = to;
    auto& target = groups[to];
    target.insert(target.end(), moved.begin(), moved.end());
}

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

const char* ValuesNote(const Mesh& mesh) {
    return mesh.values ? ", hasValues" : "";
}

} // namespace

bool MergeImportSet(Reporter& report, const KnownValueIndex& knownValues, ImportSet& set,
                    Scene& level, const ImportOptions& options) {
    bool changed = false;
    FirstByName<Mesh> levelMeshes(level.meshes, set.meshesByName.size());
    InstancesByMesh levelPlacements = GroupByMesh(level.instances);
    InstancesByMesh gatheredPlacements = GroupByMesh(set.instances);
    std::vector<std::unique_ptr<Mesh>> putAside;
    set.mergedMeshes.clear();
    set.mergedMeshNames = {};
    set.mergedInstanceNames = {};

    report.Log("\nImporting meshes...\n");
    for (auto& [name, mesh] : set.meshesByName) {
        if (!report.Proceed())
            return changed;
        if (mesh->values)
            NormaliseValueNames(knownValues, *mesh->values);
        SetGeometryType(report, *mesh);
        std::optional<size_t> existing = levelMeshes.Find(mesh->name);
        if (!existing) {
            if (report.Detailed())
                report.Log("  Added mesh: %s, type%d%s\n", mesh->name.c_str(), mesh->geometryType,
                           ValuesNote(*mesh));
            set.mergedMeshes.push_back(mesh.get());
            set.mergedMeshNames.added.push_back(mesh->name);
            levelMeshes.Appended(mesh->name, level.meshes.size());
            level.meshes.push_back(std::move(mesh));
            changed = true;
            continue;
        }
        std::unique_ptr<Mesh>& old = level.meshes[*existing];
        if (options.replaceMeshes) {
            MovePlacements(levelPlacements, old.get(), mesh.get());
            if (HasValue(old->values.get(), kImportScaleValue) &&
                !HasValue(mesh->values.get(), kImportScaleValue) && options.useStoredScale)
                SetObjectFloat(*mesh, kImportScaleValue,
                               GetFloat(old->values.get(), kImportScaleValue, 1.0f));
            if (report.Detailed())
                report.Log("  Replaced mesh: %s, type%d%s\n", mesh->name.c_str(),
                           mesh->geometryType, ValuesNote(*mesh));
            set.mergedMeshes.push_back(mesh.get());
            set.mergedMeshNames.replaced.push_back(mesh->name);
            old = std::move(mesh);
            changed = true;
        } else {
            MovePlacements(gatheredPlacements, mesh.get(), old.get());
            if (report.Detailed())
                report.Log("  Did not replace existing mesh: %s\n", mesh->name.c_str());
            putAside.push_back(std::move(mesh));
        }
    }
    set.meshesByName.clear();

    // Every instance that goes into the level must place a mesh the level holds.
    std::unordered_set<const Mesh*> levelMeshSet;
    levelMeshSet.reserve(level.meshes.size());
    for (const auto& mesh : level.meshes)
        levelMeshSet.insert(mesh.get());

    FirstByName<Instance> levelInstances(level.instances, set.instances.size());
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
        if (mesh == nullptr || !levelMeshSet.contains(mesh)) {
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
        std::string name = instance->name;
        (existing ? set.mergedInstanceNames.replaced : set.mergedInstanceNames.added)
            .push_back(name);
        if (existing) {
            level.instances[*existing] = std::move(instance);
        } else {
            levelInstances.Appended(name, level.instances.size());
            level.instances.push_back(std::move(instance));
        }
        changed = true;
        if (report.Detailed()) {
            report.Log("  %s instance: %s", verb, name.c_str());
            if (storedScale)
                report.Log("  (ImportScale=%g)", static_cast<double>(factor));
            report.Log("\n");
        }
    }
    set.instances.clear();
    return changed;
}

} // namespace ardunel
