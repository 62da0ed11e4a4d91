/*
 * Runs the level's checks on instances, meshes and values, reporting through the shared
 * VerificationState. CheckInstances must come first: it fills UsedMeshes with the meshes that
 * instances show, which CheckMeshes needs to find unused ones and CheckValues needs to know whose
 * values to read. CheckMeshes goes through the scene's mesh list, whereas CheckValues follows the
 * used meshes, so a mesh that an instance shows but the list lacks has its values checked and its
 * geometry not.
 */
#include "verify/level_checks.h"

#include "base/strings.h"
#include "model/scene.h"
#include "model/value_names.h"
#include "verify/class_rules.h"
#include "verify/instance_references.h"
#include "verify/verification_state.h"

#include <absl/container/flat_hash_map.h>
#include <string>

namespace ardunel {

namespace {

// A mesh whose only texture is the occluder texture is an invisible occluder, even in Type1
// geometry. A texture named exactly like the file (without a directory) does not count.
bool IsOccluder(const Mesh& mesh) {
    constexpr std::string_view kOccluderTexture = "SOccludet2.bmp";
    // The name must be strictly longer than the 14 characters of the constant:
    // "Map\SOccludet2.bmp" with 18 passes, the bare file name does not. A second material of any
    // kind also rules the mesh out.
    return mesh.materials.size() == 1 &&
           mesh.materials[0].texture.size() > kOccluderTexture.size() &&
           EndsWithIgnoringCase(mesh.materials[0].texture, kOccluderTexture);
}

void CheckType1Visibility(VerificationState& state, const Mesh& mesh,
                          const std::string& className) {
    // Only meshes of these two classes or without a class are held to the rule.
    if (className != "CInstance" && className != "CGun" && !className.empty())
        return;
    if (mesh.geometryType != 1 || mesh.name.starts_with("$"))
        return;
    const Value* values = mesh.values.get();
    // Any one of three things excuses the mesh: Visible set to false, a Mesh member of whatever
    // type, or the occluder texture.
    if (HasBool(values, value_names::kVisible, false) || HasValue(values, value_names::kMesh) ||
        IsOccluder(mesh))
        return;
    state.Report({ProblemCode::VerifyType1Visible, ObjectKind::Mesh, mesh.name},
                 "ERROR: Type1 geometry \"%s\" can't be visible (make it a '$' object or set "
                 "\"bool Visible = false\")\n",
                 mesh.name.c_str());
}

void CheckTerrainTextures(VerificationState& state, const Mesh& mesh,
                          const std::string& className) {
    if (className != "CTerrainObj")
        return;
    // A mesh without materials counts as missing its textures. However many materials lack one,
    // the mesh gets a single message.
    bool missing = mesh.materials.empty();
    for (const Material& material : mesh.materials)
        missing = missing || material.texture.empty();
    if (missing)
        state.Report({ProblemCode::VerifyTerrainMissingTextures, ObjectKind::Mesh, mesh.name},
                     "WARNING: CTerrainObj \"%s\" is missing some textures\n", mesh.name.c_str());
}

} // namespace

// This only sets aside room. Meshes outside the scene's list may still push the number beyond it.
void UsedMeshes::Reserve(size_t meshes) {
    set_.reserve(meshes);
    inOrder_.reserve(meshes);
}

// The set decides whether the mesh is new, and the vector keeps the order of first use, which
// fixes the order of the messages in CheckValues. Only pointers are stored, so the meshes must
// outlive this object.
void UsedMeshes::Add(const Mesh* mesh) {
    if (set_.insert(mesh).second)
        inOrder_.push_back(mesh);
}

// Strips a trailing hyphen with its digits: "Door-12" becomes "Door". In "Door12" no hyphen stands
// before the digits, so the whole name is returned, and a name of digits alone also stays whole.
// "Door-" loses its hyphen even without digits. The result points into the caller's characters and
// must not outlive them.
std::string_view InstanceBaseName(std::string_view instanceName) {
    size_t end = instanceName.size();
    while (end > 0 && instanceName[end - 1] >= '0' && instanceName[end - 1] <= '9')
        --end;
    if (end > 0 && instanceName[end - 1] == '-')
        return instanceName.substr(0, end - 1);
    return instanceName;
}

void CheckInstances(VerificationState& state, UsedMeshes& used) {
    state.Log("  Verifying instances...\n");
    // How often each mesh appears in the mesh list, counted once instead of per instance, and
    // whether an instance showed it yet: one lookup per instance, and the used meshes' set is
    // touched once per mesh, not once per instance.
    struct Listed {
        int copies = 0;
        bool used = false;
    };
    absl::flat_hash_map<const Mesh*, Listed> listed;
    listed.reserve(state.scene.meshes.size());
    // Copies are counted by pointer, so two separate meshes with the same name are not copies of
    // each other.
    for (const auto& mesh : state.scene.meshes)
        ++listed[mesh.get()].copies;
    used.Reserve(state.scene.meshes.size());

    for (const auto& instance : state.scene.instances) {
        const char* name = instance->name.c_str();
        // A missing name does not end the checks for this instance. Its base name is then empty,
        // which every mesh name starts with, so no mismatch is reported on top.
        if (instance->name.empty())
            state.Report(ProblemCode::VerifyInstanceNoName, "ERROR: Instance has no name\n");
        const Mesh* mesh = instance->mesh;
        if (mesh == nullptr) {
            state.Report({ProblemCode::VerifyInstanceNoMesh, ObjectKind::Instance, instance->name},
                         "Instance %s has no mesh\n", name);
            continue;
        }
        // The mesh name may go on after the base name: the instance "Door-3" fits a mesh "Door" as
        // well as "Door2".
        if (!mesh->name.starts_with(InstanceBaseName(instance->name)))
            state.Report(
                {ProblemCode::VerifyInstanceNameMismatch, ObjectKind::Instance, instance->name},
                "Instance name %s does not match its mesh name %s\n", name, mesh->name.c_str());
        auto found = listed.find(mesh);
        int count = 0;
        if (found == listed.end()) {
            // A mesh outside the list has no entry to remember its first use, so Add is called for
            // each of its instances and drops the repeats. The count stays 0, which leads to the
            // message below.
            used.Add(mesh);
        } else {
            if (!found->second.used)
                used.Add(mesh);
            found->second.used = true;
            count = found->second.copies;
        }
        if (count == 0)
            state.Report(
                {ProblemCode::VerifyInstanceMeshNotListed, ObjectKind::Instance, instance->name},
                "Mesh of instance %s is not in meshes\n", name);
        else if (count > 1)
            state.Report({ProblemCode::VerifyMeshCopies, ObjectKind::Mesh, mesh->name},
                         "Mesh %s has multiple copies in meshes\n", mesh->name.c_str());
    }
}

// Each list entry is checked for itself, so a mesh listed twice gives its messages twice.
void CheckMeshes(VerificationState& state, const UsedMeshes& used) {
    state.Log("  Verifying meshes...\n");
    const auto& meshes = state.scene.meshes;
    for (size_t position = 0; position < meshes.size(); ++position) {
        const auto& mesh = meshes[position];
        const char* name = mesh->name.c_str();
        if (!used.Contains(mesh.get()))
            state.Report({ProblemCode::VerifyMeshUnused, ObjectKind::Mesh, mesh->name},
                         "NOTE: Mesh %s is not used\n", name);
        if (mesh->name.empty())
            state.Report(ProblemCode::VerifyMeshNoName, "ERROR: Mesh has no name\n");
        if (mesh->values && mesh->values->name != mesh->name)
            state.Report({ProblemCode::VerifyMeshValueName, ObjectKind::Mesh, mesh->name},
                         "NOTE: By convention, mesh name \"%s\" should match it's value name "
                         "\"%s\"\n",
                         name, mesh->values->name.c_str());
        std::string className = GetClass(mesh->values.get());
        CheckType1Visibility(state, *mesh, className);
        CheckTerrainTextures(state, *mesh, className);
        CheckMeshGeometry(state, *mesh);
        // The texture note carries the mesh's place in the scene's list, which is why the loop
        // counts positions.
        state.NoteMeshTextures(position, *mesh);
    }
}

void CheckValues(VerificationState& state, const UsedMeshes& used) {
    state.Log("  Verifying values...\n");
    // CheckClassRules only adds to these counters, so without the reset a second run on the same
    // state would report classes as multiple.
    state.cskyCount = state.terrainPlacementCount = state.playerCount = 0;
    // Both checks read a mesh's values one after the other, while they are in the cache; the
    // class rules' messages are held back so that they still follow all instance references'.
    for (const Mesh* mesh : used.InOrder()) {
        if (!mesh->values)
            continue;
        CheckInstanceReferences(state, *mesh->values, "");
        // Holding covers the class rules alone; it ends before the next mesh, so that its
        // reference messages go out directly.
        state.HoldMessages(true);
        CheckClassRules(state, *mesh->values);
        state.HoldMessages(false);
    }
    // The held messages must be released before the class totals are reported, so that the totals
    // come last.
    state.ReleaseHeldMessages();
    ReportClassCounts(state);
}

void CheckMeshGeometry(VerificationState& state, const Mesh& mesh) {
    std::string label = "mesh " + mesh.name;
    size_t vertexCount = mesh.vertices.size();
    size_t faceCount = mesh.faces.size();
    // No faces or too many gives the same message as the vertices, with the face count.
    if (vertexCount == 0 || vertexCount > kMaxMeshElements)
        state.Report({ProblemCode::VerifyMeshSize, ObjectKind::Mesh, mesh.name},
                     "WARNING: %d vertices in %s\n", static_cast<int>(vertexCount), label.c_str());
    if (faceCount == 0 || faceCount > kMaxMeshElements)
        state.Report({ProblemCode::VerifyMeshSize, ObjectKind::Mesh, mesh.name},
                     "WARNING: %d vertices in %s\n", static_cast<int>(faceCount), label.c_str());

    // Indices are read as unsigned: a negative index is a huge one, invalid either way.
    size_t materialCount = mesh.materials.size();
    int badVertices = 0;
    int degenerate = 0;
    int badMaterials = 0;
    // The counters count faces, not single indices, and one face can raise several of them. In a
    // mesh of 3 vertices the valid indices are 0 to 2, so a face 9, 9, 9 adds one to the invalid
    // and one to the degenerate count. Totals are reported after the loop, which keeps a badly
    // damaged mesh to one message per kind.
    for (const Face& face : mesh.faces) {
        if (face.a >= vertexCount || face.b >= vertexCount || face.c >= vertexCount)
            ++badVertices;
        if (face.a == face.b || face.a == face.c || face.b == face.c)
            ++degenerate;
        // A mesh without materials uses material 0, the default.
        if (materialCount == 0 ? face.material != 0 : face.material >= materialCount)
            ++badMaterials;
    }
    if (badVertices > 0)
        state.Report({ProblemCode::VerifyBadVertexIndex, ObjectKind::Mesh, mesh.name},
                     "ERROR: %d invalid vertex indices in %s\n", badVertices, label.c_str());
    if (degenerate > 0)
        state.Report({ProblemCode::VerifyDegenerateTriangle, ObjectKind::Mesh, mesh.name},
                     "ERROR: %d degenerate triangles in %s\n", degenerate, label.c_str());
    if (badMaterials > 0)
        state.Report({ProblemCode::VerifyBadMaterialIndex, ObjectKind::Mesh, mesh.name},
                     "ERROR: %d invalid material indices in %s\n", badMaterials, label.c_str());
}

} // namespace ardunel
