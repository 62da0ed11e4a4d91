// The vertex normals from smoothing groups against lib3ds_mesh_calculate_normals itself: every
// vertex must get, bit for bit, the normal lib3ds gives the last corner naming it.

#include "import/three_ds_normals.h"

#include <array>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <lib3ds/mesh.h>
#include <lib3ds/vector.h>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

namespace ardunel::test {
namespace {

struct MeshDeleter {
    void operator()(Lib3dsMesh* mesh) const { lib3ds_mesh_free(mesh); }
};
using MeshPtr = std::unique_ptr<Lib3dsMesh, MeshDeleter>;

struct RandomMesh {
    const char* name;
    unsigned points;
    unsigned faces;
    // Coordinates are whole numbers below this, so that many faces lie in the same plane.
    int extent;
    std::vector<Lib3dsDword> smoothingGroups;
    // Every this many faces one repeats a point of its own.
    unsigned degenerateEvery = 0;
    // Every this many faces one gets an undefined normal, as a face of huge extent does.
    unsigned overflowingEvery = 0;
};

void PrintTo(const RandomMesh& plan, std::ostream* out) {
    *out << plan.name;
}

MeshPtr MakeMesh(const RandomMesh& plan, uint32_t seed) {
    std::mt19937 random(seed);
    MeshPtr mesh(lib3ds_mesh_new(plan.name));
    lib3ds_mesh_new_point_list(mesh.get(), plan.points);
    std::uniform_int_distribution<int> coordinate(0, plan.extent - 1);
    for (unsigned i = 0; i < plan.points; ++i)
        for (float& value : mesh->pointL[i].pos)
            value = static_cast<float>(coordinate(random));
    lib3ds_mesh_new_face_list(mesh.get(), plan.faces);
    std::uniform_int_distribution<unsigned> point(0, plan.points - 1);
    std::uniform_int_distribution<size_t> group(0, plan.smoothingGroups.size() - 1);
    for (unsigned i = 0; i < plan.faces; ++i) {
        Lib3dsFace& face = mesh->faceL[i];
        for (Lib3dsWord& corner : face.points)
            corner = static_cast<Lib3dsWord>(point(random));
        if (plan.degenerateEvery != 0 && i % plan.degenerateEvery == 0)
            face.points[2] = face.points[0];
        face.smoothing = plan.smoothingGroups[group(random)];
        lib3ds_vector_normal(face.normal, mesh->pointL[face.points[0]].pos,
                             mesh->pointL[face.points[1]].pos, mesh->pointL[face.points[2]].pos);
        if (plan.overflowingEvery != 0 && i % plan.overflowingEvery == 0)
            face.normal[1] = std::numeric_limits<float>::quiet_NaN();
    }
    return mesh;
}

// What lib3ds's per-corner normals leave on each vertex when written in order, skipping the
// ones that are not finite.
std::vector<ThreeDsVertex> LastCornerNormals(Lib3dsMesh& mesh) {
    std::vector<ThreeDsVertex> vertices(mesh.points);
    std::vector<Lib3dsVector> normals(size_t{3} * mesh.faces);
    lib3ds_mesh_calculate_normals(&mesh, normals.data());
    for (size_t i = 0; i < normals.size(); ++i) {
        const float* normal = normals[i];
        if (std::isfinite(normal[0]) && std::isfinite(normal[1]) && std::isfinite(normal[2]))
            std::memcpy(vertices[mesh.faceL[i / 3].points[i % 3]].normal.data(), normal,
                        sizeof(float) * 3);
    }
    return vertices;
}

class SmoothingGroupNormalsMatchLib3ds : public ::testing::TestWithParam<RandomMesh> {};

TEST_P(SmoothingGroupNormalsMatchLib3ds, BitForBit) {
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        MeshPtr mesh = MakeMesh(GetParam(), seed);
        std::vector<ThreeDsVertex> expected = LastCornerNormals(*mesh);
        std::vector<ThreeDsVertex> actual(mesh->points);
        SmoothingGroupNormals(std::span<const Lib3dsFace>(mesh->faceL, mesh->faces), actual);
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_EQ(0, std::memcmp(actual[i].normal.data(), expected[i].normal.data(),
                                     sizeof(float) * 3))
                << "seed " << seed << ", vertex " << i << ": " << actual[i].normal[0] << " "
                << actual[i].normal[1] << " " << actual[i].normal[2] << " instead of "
                << expected[i].normal[0] << " " << expected[i].normal[1] << " "
                << expected[i].normal[2];
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, SmoothingGroupNormalsMatchLib3ds,
    ::testing::Values(
        RandomMesh{"OneGroup", 60, 150, 100, {1}},
        RandomMesh{"MixedGroups", 40, 200, 50, {0, 1, 2, 3, 4 | 1, 0x80000000u}},
        // Few distinct coordinates: many faces share a plane, so many normals coincide.
        RandomMesh{"FlatFaces", 30, 200, 3, {1, 2, 3}},
        RandomMesh{"Degenerate", 30, 120, 10, {0, 1, 3}, 4},
        RandomMesh{"Overflowing", 30, 120, 10, {0, 1, 2}, 0, 5},
        // Points no face names keep their normal.
        RandomMesh{"SparseUse", 400, 40, 100, {1, 2}}),
    [](const auto& plan) { return std::string(plan.param.name); });

// A sphere's pole: more faces with distinct normals meet at one point than lib3ds's table
// holds. The point gets the normalised sum, pointing along the axis.
TEST(SmoothingGroupNormals, ManyFacesAtOnePointGiveTheirAverage) {
    constexpr int kSegments = 300;
    MeshPtr mesh(lib3ds_mesh_new("Pole"));
    lib3ds_mesh_new_point_list(mesh.get(), kSegments + 1);
    for (int i = 0; i < kSegments; ++i) {
        double angle = 2.0 * M_PI * i / kSegments;
        float* position = mesh->pointL[i + 1].pos;
        position[0] = static_cast<float>(std::cos(angle));
        position[1] = static_cast<float>(std::sin(angle));
        position[2] = -0.5f;
    }
    lib3ds_mesh_new_face_list(mesh.get(), kSegments);
    for (int i = 0; i < kSegments; ++i) {
        Lib3dsFace& face = mesh->faceL[i];
        face.points[0] = 0;
        face.points[1] = static_cast<Lib3dsWord>(i + 1);
        face.points[2] = static_cast<Lib3dsWord>((i + 1) % kSegments + 1);
        face.smoothing = 1;
        lib3ds_vector_normal(face.normal, mesh->pointL[face.points[0]].pos,
                             mesh->pointL[face.points[1]].pos, mesh->pointL[face.points[2]].pos);
    }
    std::vector<ThreeDsVertex> vertices(mesh->points);
    SmoothingGroupNormals(std::span<const Lib3dsFace>(mesh->faceL, mesh->faces), vertices);
    EXPECT_NEAR(vertices[0].normal[0], 0.0f, 1e-4f);
    EXPECT_NEAR(vertices[0].normal[1], 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(vertices[0].normal[2]), 1.0f, 1e-4f);
}

} // namespace
} // namespace ardunel::test
