/*
 * Turns a plan into a lib3ds file held in memory, saves it and frees it. Materials and meshes go
 * in first, then nodes in plan order, because inserting a node looks up its parent among those
 * already there. The helpers hand what they allocate to the file or to a node's tracks, so freeing
 * the file releases it all.
 */
#include "writers/three_ds_writer.h"

#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/vector.h>

namespace ardunel {

namespace {

// strncpy adds no terminator when a name fills its limit, so the cleared last byte supplies it.
// Names longer than 63 bytes are cut without notice.
void CopyName(char (&field)[64], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name.c_str(), sizeof field - 1);
}

void AddMaterial(Lib3dsFile* file, const ThreeDsMaterialPlan& plan) {
    Lib3dsMaterial* material = lib3ds_material_new();
    CopyName(material->name, plan.name);
    CopyName(material->texture1_map.name, plan.texture);
    CopyName(material->opacity_map.name, plan.opacity);
    CopyName(material->bump_map.name, plan.bumpmap);
    lib3ds_file_insert_material(file, material);
}

void AddMesh(Lib3dsFile* file, const ThreeDsMeshPlan& plan) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(plan.name.c_str());
    if (plan.matrix)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                mesh->matrix[row][column] = (*plan.matrix)[row][column];
    if (!plan.points.empty()) {
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(plan.points.size()));
        for (size_t i = 0; i < plan.points.size(); ++i)
            std::memcpy(mesh->pointL[i].pos, plan.points[i].data(), sizeof(float) * 3);
    }
    if (!plan.texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(plan.texels.size()));
        for (size_t i = 0; i < plan.texels.size(); ++i)
            std::memcpy(mesh->texelL[i], plan.texels[i].data(), sizeof(float) * 2);
    }
    // Faces refer to their material by name, not by index, and neither that name nor the point
    // indices are checked against the plan here.
    if (!plan.faces.empty()) {
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(plan.faces.size()));
        for (size_t i = 0; i < plan.faces.size(); ++i) {
            const ThreeDsFacePlan& face = plan.faces[i];
            Lib3dsFace& out = mesh->faceL[i];
            out.points[0] = face.a;
            out.points[1] = face.b;
            out.points[2] = face.c;
            out.smoothing = face.smoothing;
            CopyName(out.material, face.material);
        }
    }
    lib3ds_file_insert_mesh(file, mesh);
}

// An absent value leaves its track without keys, which differs from a key holding zero. Setup runs
// after the insert because it works on the keys already linked into the track.
void AddKeys(Lib3dsObjectData& object, const ThreeDsNodePlan& plan) {
    if (plan.position) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, plan.position->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.pos_track, key);
        lib3ds_lin3_track_setup(&object.pos_track);
    }
    if (plan.rotation) {
        Lib3dsQuatKey* key = lib3ds_quat_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->axis, plan.rotation->first.data(), sizeof(float) * 3);
        key->angle = plan.rotation->second;
        lib3ds_quat_track_insert(&object.rot_track, key);
        // For rotations, setup also derives the key's quaternion from the axis and angle set
        // above.
        lib3ds_quat_track_setup(&object.rot_track);
    }
    if (plan.scale) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, plan.scale->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.scl_track, key);
        lib3ds_lin3_track_setup(&object.scl_track);
    }
}

void AddNode(Lib3dsFile* file, const ThreeDsNodePlan& plan) {
    bool object = plan.kind == ThreeDsNodePlan::Kind::Object;
    Lib3dsNode* node = object ? lib3ds_node_new_object() : lib3ds_node_new_camera();
    CopyName(node->name, plan.name);
    // Inserting relocates every node whose parent id equals the new node's id; a fresh node
    // has both at 0, which would make it its own parent.
    node->node_id = plan.id;
    // The parent is optional because 0 is a usable node id and so cannot stand for none.
    node->parent_id = plan.parent ? *plan.parent : LIB3DS_NO_PARENT;
    // lib3ds keeps the data of the different node kinds in a union, so these fields may be written
    // only for an object node; a camera's plan loses its instance, pivot and keys.
    if (object) {
        CopyName(node->data.object.instance, plan.instance);
        std::memcpy(node->data.object.pivot, plan.pivot.data(), sizeof(float) * 3);
        AddKeys(node->data.object, plan);
    }
    lib3ds_file_insert_node(file, node);
}

} // namespace

bool WriteThreeDsFile(const ThreeDsFilePlan& plan, const std::string& path) {
    Lib3dsFile* file = lib3ds_file_new();
    for (const ThreeDsMaterialPlan& material : plan.materials)
        AddMaterial(file, material);
    for (const ThreeDsMeshPlan& mesh : plan.meshes)
        AddMesh(file, mesh);
    for (const ThreeDsNodePlan& node : plan.nodes)
        AddNode(file, node);
    // This waits until the nodes are linked, and changes only the stored id: saving and freeing
    // still walk a sound tree, while the file says, for instance, that node 7 has parent 7. An id
    // that no node has changes nothing.
    if (plan.selfParentNode)
        if (Lib3dsNode* node = lib3ds_file_node_by_id(file, *plan.selfParentNode))
            node->parent_id = node->node_id;
    // The result is kept so that the file is freed after a failed save too.
    bool saved = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    return saved;
}

} // namespace ardunel
