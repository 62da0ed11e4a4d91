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

void CopyName(char (&field)[64], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name.c_str(), sizeof field - 1);
}

void AddMaterial(Lib3dsFile* file, const ThreeDsMaterialSpec& spec) {
    Lib3dsMaterial* material = lib3ds_material_new();
    CopyName(material->name, spec.name);
    CopyName(material->texture1_map.name, spec.texture);
    CopyName(material->opacity_map.name, spec.opacity);
    CopyName(material->bump_map.name, spec.bumpmap);
    lib3ds_file_insert_material(file, material);
}

void AddMesh(Lib3dsFile* file, const ThreeDsMeshSpec& spec) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(spec.name.c_str());
    if (spec.matrix)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                mesh->matrix[row][column] = (*spec.matrix)[row][column];
    if (!spec.points.empty()) {
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(spec.points.size()));
        for (size_t i = 0; i < spec.points.size(); ++i)
            std::memcpy(mesh->pointL[i].pos, spec.points[i].data(), sizeof(float) * 3);
    }
    if (!spec.texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(spec.texels.size()));
        for (size_t i = 0; i < spec.texels.size(); ++i)
            std::memcpy(mesh->texelL[i], spec.texels[i].data(), sizeof(float) * 2);
    }
    if (!spec.faces.empty()) {
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(spec.faces.size()));
        for (size_t i = 0; i < spec.faces.size(); ++i) {
            const ThreeDsFaceSpec& face = spec.faces[i];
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

void AddKeys(Lib3dsObjectData& object, const ThreeDsNodeSpec& spec) {
    if (spec.position) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, spec.position->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.pos_track, key);
        lib3ds_lin3_track_setup(&object.pos_track);
    }
    if (spec.rotation) {
        Lib3dsQuatKey* key = lib3ds_quat_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->axis, spec.rotation->first.data(), sizeof(float) * 3);
        key->angle = spec.rotation->second;
        lib3ds_quat_track_insert(&object.rot_track, key);
        lib3ds_quat_track_setup(&object.rot_track);
    }
    if (spec.scale) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, spec.scale->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.scl_track, key);
        lib3ds_lin3_track_setup(&object.scl_track);
    }
}

void AddNode(Lib3dsFile* file, const ThreeDsNodeSpec& spec) {
    bool object = spec.kind == ThreeDsNodeSpec::Kind::Object;
    Lib3dsNode* node = object ? lib3ds_node_new_object() : lib3ds_node_new_camera();
    CopyName(node->name, spec.name);
    // Inserting relocates every node whose parent id equals the new node's id; a fresh node
    // has both at 0, which would make it its own parent.
    node->node_id = spec.id;
    node->parent_id = spec.parent ? *spec.parent : LIB3DS_NO_PARENT;
    if (object) {
        CopyName(node->data.object.instance, spec.instance);
        std::memcpy(node->data.object.pivot, spec.pivot.data(), sizeof(float) * 3);
        AddKeys(node->data.object, spec);
    }
    lib3ds_file_insert_node(file, node);
}

} // namespace

bool WriteThreeDsFile(const ThreeDsFileSpec& spec, const std::string& path) {
    Lib3dsFile* file = lib3ds_file_new();
    for (const ThreeDsMaterialSpec& material : spec.materials)
        AddMaterial(file, material);
    for (const ThreeDsMeshSpec& mesh : spec.meshes)
        AddMesh(file, mesh);
    for (const ThreeDsNodeSpec& node : spec.nodes)
        AddNode(file, node);
    if (spec.selfParentNode)
        if (Lib3dsNode* node = lib3ds_file_node_by_id(file, *spec.selfParentNode))
            node->parent_id = node->node_id;
    bool saved = lib3ds_file_save(file, path.c_str()) != 0;
    lib3ds_file_free(file);
    return saved;
}

} // namespace ardunel
