// The child's conversion on lib3ds structures built in memory, the way the loader leaves them
// for damaged files: here the sanitizers watch our own code, which a crash in the child would
// otherwise hide.

#include "import/three_ds_extract.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <lib3ds/file.h>
#include <lib3ds/material.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <lib3ds/vector.h>
#include <memory>

namespace ardunel::test {
namespace {

struct FileDeleter {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
using FilePtr = std::unique_ptr<Lib3dsFile, FileDeleter>;

// A mesh of three points whose faces name the given points; the loader computes face normals
// only from the points it has, so faces naming missing points keep a zero normal here.
Lib3dsMesh* AddMesh(Lib3dsFile* file, const char* name,
                    const std::vector<std::array<uint16_t, 3>>& faces) {
    Lib3dsMesh* mesh = lib3ds_mesh_new(name);
    lib3ds_mesh_new_point_list(mesh, 3);
    const float points[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    std::memcpy(mesh->pointL, points, sizeof points);
    lib3ds_mesh_new_face_list(mesh, static_cast<Lib3dsDword>(faces.size()));
    for (size_t i = 0; i < faces.size(); ++i) {
        Lib3dsFace& face = mesh->faceL[i];
        std::memcpy(face.points, faces[i].data(), sizeof face.points);
        face.smoothing = 1;
        if (faces[i][0] < 3 && faces[i][1] < 3 && faces[i][2] < 3)
            lib3ds_vector_normal(face.normal, mesh->pointL[faces[i][0]].pos,
                                 mesh->pointL[faces[i][1]].pos, mesh->pointL[faces[i][2]].pos);
    }
    lib3ds_file_insert_mesh(file, mesh);
    return mesh;
}

// A strip of `faces` triangles over faces + 2 points, each face sharing two points with the next.
ThreeDsMesh Strip(uint16_t faces) {
    ThreeDsMesh mesh;
    mesh.materials = {{"a.bmp", "", ""}};
    for (uint16_t i = 0; i < faces + 2; ++i)
        mesh.vertices.push_back({{static_cast<float>(i), static_cast<float>(i % 2), 0}, {}, {}});
    for (uint16_t i = 0; i < faces; ++i)
        mesh.faces.push_back({i, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2), 0});
    return mesh;
}

// Pieces hold at most the limit of points and of faces, keep the points their faces share, and
// together hold every face once; a face naming a point the mesh lacks still names none.
TEST(CutIntoPieces, PiecesStayWithinTheLimitAndShareTheirPoints) {
    struct Case {
        const char* what;
        uint16_t faces;
        size_t limit;
        size_t pieces;
    } cases[] = {
        {"within the limit", 8, 10, 1},
        {"points past the limit", 9, 10, 2},
        {"many pieces", 100, 10, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ThreeDsMesh whole = Strip(c.faces);
        std::vector<ThreeDsMesh> pieces = CutIntoPieces(ThreeDsMesh(whole), c.limit);
        EXPECT_EQ(pieces.size(), c.pieces);
        size_t faces = 0;
        for (const ThreeDsMesh& piece : pieces) {
            EXPECT_LE(piece.vertices.size(), c.limit);
            EXPECT_LE(piece.faces.size(), c.limit);
            EXPECT_EQ(piece.materials, whole.materials);
            // A strip of n faces needs n + 2 points when they stay shared.
            EXPECT_EQ(piece.vertices.size(), piece.faces.size() + 2);
            for (const ThreeDsFace& face : piece.faces) {
                const ThreeDsFace& original = whole.faces[faces++];
                EXPECT_EQ(piece.vertices[face.c].position, whole.vertices[original.c].position);
            }
        }
        EXPECT_EQ(faces, whole.faces.size());
    }
    ThreeDsMesh broken = Strip(12);
    broken.faces[11].c = 500;
    std::vector<ThreeDsMesh> pieces = CutIntoPieces(std::move(broken), 10);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_GE(pieces[1].faces.back().c, pieces[1].vertices.size());
}

TEST(ThreeDsExtract, FacesNamingMissingPointsAreKeptButTakeNoPartInTheNormals) {
    FilePtr file(lib3ds_file_new());
    Lib3dsMesh* mesh = AddMesh(file.get(), "Torn", {{0, 1, 2}, {0, 1, 60000}, {2, 65535, 1}});
    ThreeDsMesh out = ExtractThreeDsMesh(*file, *mesh);
    ASSERT_EQ(out.faces.size(), 3u);
    EXPECT_EQ(out.faces[1].c, 60000);
    EXPECT_EQ(out.faces[2].b, 65535);
    for (const ThreeDsVertex& vertex : out.vertices) {
        EXPECT_NEAR(vertex.normal[2], 1.0f, 1e-6f);
        EXPECT_NEAR(vertex.normal[0], 0.0f, 1e-6f);
    }
    // lib3ds's own list is as it was.
    EXPECT_EQ(mesh->faces, 3u);
    EXPECT_EQ(mesh->faceL[1].points[2], 60000);
}

TEST(ThreeDsExtract, NameFieldsWithoutTheirEndAreCutAtTheField) {
    FilePtr file(lib3ds_file_new());
    Lib3dsMaterial* material = lib3ds_material_new();
    std::strcpy(material->name, "Wood");
    std::memset(material->texture1_map.name, 'T', sizeof material->texture1_map.name);
    lib3ds_file_insert_material(file.get(), material);

    Lib3dsMesh* mesh = AddMesh(file.get(), "Plank", {{0, 1, 2}, {0, 2, 1}});
    std::memset(mesh->name, 'M', sizeof mesh->name);
    std::strcpy(mesh->faceL[0].material, "Wood");
    std::memset(mesh->faceL[1].material, 'X', sizeof mesh->faceL[1].material);

    Lib3dsNode* node = lib3ds_node_new_object();
    node->node_id = 1;
    node->parent_id = LIB3DS_NO_PARENT;
    std::memset(node->name, 'N', sizeof node->name);
    std::memset(node->data.object.instance, 'I', sizeof node->data.object.instance);
    lib3ds_file_insert_node(file.get(), node);

    std::vector<ThreeDsMesh> meshes;
    std::vector<ThreeDsNode> nodes;
    ExtractThreeDsModel(
        *file, [&](ThreeDsMesh&& m) { meshes.push_back(std::move(m)); },
        [&](ThreeDsNode&& n) { nodes.push_back(std::move(n)); });
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].name, std::string(64, 'M'));
    ASSERT_EQ(meshes[0].materials.size(), 1u);
    EXPECT_EQ(meshes[0].materials[0].texture, std::string(64, 'T'));
    EXPECT_EQ(meshes[0].faces[1].material, 0);
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes[0].name, std::string(64, 'N'));
    EXPECT_EQ(nodes[0].instanceName, std::string(64, 'I'));
}

TEST(ThreeDsExtract, ExtremeCoordinatesGiveFiniteNumbers) {
    FilePtr file(lib3ds_file_new());
    Lib3dsMesh* mesh = AddMesh(file.get(), "Far", {{0, 1, 2}});
    const float points[3][3] = {{-3e38f, 0, 0}, {3e38f, 1e-30f, 0}, {0, 0, 3e38f}};
    std::memcpy(mesh->pointL, points, sizeof points);
    // The face's normal overflows as the loader would compute it.
    lib3ds_vector_normal(mesh->faceL[0].normal, mesh->pointL[0].pos, mesh->pointL[1].pos,
                         mesh->pointL[2].pos);
    ThreeDsMesh out = ExtractThreeDsMesh(*file, *mesh);
    EXPECT_TRUE(std::isfinite(out.scale) && out.scale > 0);
    for (float c : out.centre)
        EXPECT_TRUE(std::isfinite(c));
    for (const ThreeDsVertex& vertex : out.vertices)
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_TRUE(std::isfinite(vertex.position[axis]));
            EXPECT_TRUE(std::isfinite(vertex.normal[axis]));
        }
}

} // namespace
} // namespace ardunel::test

namespace ardunel::test {
namespace {

TEST(ThreeDsExtract, MeshesConvertedOnSeveralThreadsArriveInFileOrder) {
    FilePtr file(lib3ds_file_new());
    for (int i = 0; i < 9; ++i) {
        std::string name = "Mesh" + std::to_string(i);
        Lib3dsMesh* mesh = AddMesh(file.get(), name.c_str(), {{0, 1, 2}, {2, 1, 0}});
        mesh->pointL[1].pos[0] = static_cast<float>(i + 1);
    }
    auto names = [&](unsigned threads) {
        std::vector<std::pair<std::string, float>> seen;
        ExtractThreeDsModel(
            *file, [&](ThreeDsMesh&& mesh) { seen.emplace_back(mesh.name, mesh.scale); },
            [](ThreeDsNode&&) {}, threads);
        return seen;
    };
    auto single = names(1);
    ASSERT_EQ(single.size(), 9u);
    EXPECT_EQ(single.front().first, "Mesh0");
    EXPECT_EQ(names(4), single);
}

} // namespace
} // namespace ardunel::test
