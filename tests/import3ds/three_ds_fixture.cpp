/*
 * Turns plain fixture structs into a lib3ds file in memory, saves it, and finds chunks in the
 * saved bytes. Materials go in first, then meshes, then nodes with their keys; the self-parent
 * damage is applied after the last insert and just before saving. The bytes variant goes through a
 * temporary file and the same writer. The chunk search works on raw bytes without lib3ds, so it
 * can give tests an offset to overwrite.
 */
#include "three_ds_fixture.h"

#include "support/temp_dir.h"

#include <cstring>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/matrix.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/tracks.h>
#include <lib3ds/vector.h>

namespace ardunel::test {

namespace {

// Taking the array by reference keeps sizeof at 64 rather than the size of a pointer. Longer names
// are cut to 63 characters, and the zero fill supplies the terminator that strncpy leaves out when
// it cuts.
void CopyName(char (&field)[64], const std::string& name) {
    std::memset(field, 0, sizeof field);
    std::strncpy(field, name.c_str(), sizeof field - 1);
}

void AddMaterial(Lib3dsFile* file, const FixtureMaterial& fixture) {
    Lib3dsMaterial* material = lib3ds_material_new();
    CopyName(material->name, fixture.name);
    CopyName(material->texture1_map.name, fixture.texture);
    CopyName(material->opacity_map.name, fixture.opacity);
    CopyName(material->bump_map.name, fixture.bumpmap);
    lib3ds_file_insert_material(file, material);
}

void AddMesh(Lib3dsFile* file, const FixtureMesh& fixture) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(fixture.name.c_str());
    if (fixture.matrix)
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                mesh->matrix[row][column] = (*fixture.matrix)[row][column];
    // Each list is allocated only when the fixture has entries, and must be allocated before the
    // copy loop writes into it.
    if (!fixture.points.empty()) {
        lib3ds_mesh_new_point_list(mesh, static_cast<Lib3dsDword>(fixture.points.size()));
        for (size_t i = 0; i < fixture.points.size(); ++i)
            std::memcpy(mesh->pointL[i].pos, fixture.points[i].data(), sizeof(float) * 3);
    }
    if (!fixture.texels.empty()) {
        lib3ds_mesh_new_texel_list(mesh, static_cast<Lib3dsDword>(fixture.texels.size()));
        for (size_t i = 0; i < fixture.texels.size(); ++i)
            std::memcpy(mesh->texelL[i], fixture.texels[i].data(), sizeof(float) * 2);
    }
    if (!fixture.faces.empty()) {
        lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(fixture.faces.size()));
        for (size_t i = 0; i < fixture.faces.size(); ++i) {
            const FixtureFace& face = fixture.faces[i];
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

// Each transform that is present becomes a track with a single key at frame 0; an absent one
// leaves its track empty. Setup follows the insert because it works on the keys already in the
// track.
void AddKeys(Lib3dsObjectData& object, const FixtureNode& fixture) {
    if (fixture.position) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, fixture.position->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.pos_track, key);
        lib3ds_lin3_track_setup(&object.pos_track);
    }
    if (fixture.rotation) {
        Lib3dsQuatKey* key = lib3ds_quat_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->axis, fixture.rotation->first.data(), sizeof(float) * 3);
        key->angle = fixture.rotation->second;
        lib3ds_quat_track_insert(&object.rot_track, key);
        lib3ds_quat_track_setup(&object.rot_track);
    }
    if (fixture.scale) {
        Lib3dsLin3Key* key = lib3ds_lin3_key_new();
        key->tcb.frame = 0;
        std::memcpy(key->value, fixture.scale->data(), sizeof(float) * 3);
        lib3ds_lin3_track_insert(&object.scl_track, key);
        lib3ds_lin3_track_setup(&object.scl_track);
    }
}

void AddNode(Lib3dsFile* file, const FixtureNode& fixture) {
    bool object = fixture.kind == FixtureNode::Kind::Object;
    Lib3dsNode* node = object ? lib3ds_node_new_object() : lib3ds_node_new_camera();
    CopyName(node->name, fixture.name);
    // Inserting relocates every node whose parent id equals the new node's id; a fresh node
    // has both at 0, which would make it its own parent.
    node->node_id = fixture.id;
    // The test is for presence, not value, so a parent with id 0 can still be named.
    node->parent_id = fixture.parent ? *fixture.parent : LIB3DS_NO_PARENT;
    // Node data is a union in lib3ds, so the object members may be written only for an object
    // node. A camera takes just its name and ids from the fixture.
    if (object) {
        CopyName(node->data.object.instance, fixture.instance);
        std::memcpy(node->data.object.pivot, fixture.pivot.data(), sizeof(float) * 3);
        AddKeys(node->data.object, fixture);
    }
    lib3ds_file_insert_node(file, node);
}

// Chunks whose bodies hold further chunks. FindIn descends into these and steps over every other
// id by its length.
constexpr uint16_t kContainers[] = {
    0x4D4D, // main
    0x3D3D, // editor data
    0x4000, // named object (a name first)
    0x4100, // triangle mesh
    0x4120, // face list (the faces first)
    0xAFFF, // material
    0xB000, // keyframer data
    0xB002, // object node
};

// Lowest byte first: 12 01 00 00 in hex gives 0x112. The top byte is widened to unsigned before
// the shift, since shifting it as an int could reach the sign bit. The caller ensures that four
// bytes are there.
uint32_t Little32(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

// Walks the sibling chunks between begin and end and returns an offset from the start of the whole
// buffer. A chunk is compared before its contents are searched, so a parent wins over its
// descendants.
std::optional<size_t> FindIn(const std::vector<uint8_t>& bytes, size_t begin, size_t end,
                             uint16_t wanted) {
    size_t at = begin;
    // A chunk header takes six bytes, two for the id and four for a length that includes the
    // header. A chunk at 0 with length 10 thus has its body at 6 and its next sibling at 10.
    while (at + 6 <= end) {
        auto id = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        uint32_t length = Little32(bytes, at + 2);
        if (id == wanted)
            return at;
        // A length of 0 would keep the walk on the same chunk for ever, and one past the end would
        // leave the parent. The wanted chunk is returned before this check, so it is found even
        // with a bad length.
        if (length < 6 || at + length > end)
            return std::nullopt;
        size_t inner = at + 6;
        // The post-increment leaves inner just after the terminating zero: the name "Box" moves it
        // on by 4.
        if (id == 0x4000)
            while (inner < at + length && bytes[inner++] != 0) {
            }
        // A two-byte count precedes eight bytes for each face, so two faces move inner on by 18 to
        // the first nested chunk.
        if (id == 0x4120)
            inner += 2 + 8 * size_t(bytes[inner] | bytes[inner + 1] << 8);
        // A container without a match does not end the search; the walk goes on with its next
        // sibling.
        for (uint16_t container : kContainers)
            if (id == container)
                if (auto found = FindIn(bytes, inner, at + length, wanted))
                    return found;
        at += length;
    }
    return std::nullopt;
}

} // namespace

bool WriteThreeDsFile(const FixtureFile& fixture, const std::string& path) {
    Lib3dsFile* file = lib3ds_file_new();
    for (const FixtureMaterial& material : fixture.materials)
        AddMaterial(file, material);
    for (const FixtureMesh& mesh : fixture.meshes)
        AddMesh(file, mesh);
    for (const FixtureNode& node : fixture.nodes)
        AddNode(file, node);
    // Only the stored id changes here. The node keeps its place in the in-memory tree, so saving
    // and freeing still walk a tree without a loop. An id that no node has changes nothing.
    if (fixture.selfParentNode)
        if (Lib3dsNode* node = lib3ds_file_node_by_id(file, *fixture.selfParentNode))
            node->parent_id = node->node_id;
    bool saved = lib3ds_file_save(file, path.c_str()) != 0;
    // Inserting handed the materials, meshes and nodes to the file, so this frees them too,
    // whether or not the save succeeded.
    lib3ds_file_free(file);
    return saved;
}

// An empty result means the write failed; FindChunk finds nothing in it.
std::vector<uint8_t> ThreeDsFileBytes(const FixtureFile& fixture) {
    TempDir dir;
    std::string path = dir.File("fixture.3ds");
    if (!WriteThreeDsFile(fixture, path))
        return {};
    return ReadFileBytes(path);
}

std::optional<size_t> FindChunk(const std::vector<uint8_t>& bytes, uint16_t chunk) {
    return FindIn(bytes, 0, bytes.size(), chunk);
}

FixtureFile SampleFixture() {
    FixtureFile file;
    file.materials = {{"Stone", "STONE.BMP", "", "STONEB.BMP"},
                      {"Wood", "wood.bmp", "woodmask.bmp", ""}};
    FixtureMesh box;
    box.name = "Box";
    // The last point is raised to z 1, so the two triangles do not lie in one plane and the
    // extents are 4, 2 and 1.
    box.points = {{0, 0, 0}, {4, 0, 0}, {4, 2, 0}, {0, 2, 1}};
    box.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The first face uses the second material, so numbering materials by first use and by file
    // order gives different results.
    box.faces = {{0, 1, 2, "Wood", 1}, {0, 2, 3, "Stone", 1}};
    FixtureMesh plate;
    plate.name = "Plate";
    plate.points = {{-1, -1, 5}, {1, -1, 5}, {1, 1, 5}};
    // No material of this name is in the file, so the face refers to one that cannot be looked up.
    plate.faces = {{0, 1, 2, "Default", 0}};
    file.meshes = {box, plate};

    FixtureNode boxNode;
    boxNode.name = "Box";
    boxNode.instance = "Box01";
    boxNode.id = 1;
    boxNode.pivot = {1, 0, 0};
    boxNode.position = {10, 20, 30};
    boxNode.rotation = {{{0, 0, 1}, 0.5f}};
    boxNode.scale = {2, 2, 2};
    FixtureNode plateNode;
    plateNode.name = "Plate";
    plateNode.id = 2;
    FixtureNode dummy;
    dummy.name = "$$$DUMMY";
    dummy.id = 3;
    file.nodes = {boxNode, plateNode, dummy};
    return file;
}

} // namespace ardunel::test
