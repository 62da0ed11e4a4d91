/*
 * Sends the model "Crate" from a source level through a file into an empty target level and checks
 * that it arrives unchanged. The fixture builds both levels and loads the source scene; RoundTrip
 * then runs extract and import, and has to come before the target is loaded. The ".glb" test
 * compares meshes and instances one by one, while the ".obj" test compares triangles in world
 * space. Both shift the original by the position of "Crate" first and compare texture pixels
 * between the two levels.
 */
#include "cli_runner.h"
#include "formats/container/container.h"
#include "import/three_ds_convert.h"
#include "support/model_level.h"

#include <algorithm>
#include <assimp/matrix4x4.h>
#include <assimp/quaternion.h>
#include <assimp/types.h>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

constexpr float kTolerance = 1e-4f;
constexpr uint32_t kBlock = 0x20000;

// A level without meshes or textures, room for textures in its pages.
std::unique_ptr<test::TextureLevel> EmptyLevel() {
    test::TextureLevel::Options options;
    options.directory.primarySize = 0x400000;
    // One of the 32 blocks in the primary space (0x400000 / 0x20000) counts as used, and the SWP
    // is just that one block long, which leaves 31 blocks for imported textures.
    options.directory.primaryUsed = kBlock;
    options.swpSize = kBlock;
    options.withSpz = false;
    return std::make_unique<test::TextureLevel>(std::vector<std::unique_ptr<Mesh>>{}, options);
}

Scene Load(const test::TextureLevel& level) {
    Scene scene;
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed load is recorded
    // and the caller goes on with the scene as it is.
    EXPECT_TRUE(LoadScene(scene, level.Files().grfPath, Diagnostics()));
    return scene;
}

// Gives the first instance of that name, or null. The scene keeps ownership, so the pointer must
// not outlive it.
const Instance* Find(const Scene& scene, const std::string& name) {
    for (const auto& instance : scene.instances)
        if (instance->name == name)
            return instance.get();
    return nullptr;
}

// Rotations are compared here too, as plain numbers: the same orientation written with other
// angles fails.
void ExpectNear(const Vector3& actual, const Vector3& expected) {
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(actual[axis], expected[axis], kTolerance) << "axis " << axis;
}

// Every triangle of every instance where the level shows it, corners in order; sorted.
using Triangle = std::array<float, 9>;
std::vector<Triangle> WorldTriangles(const Scene& scene, const std::vector<std::string>& names) {
    std::vector<Triangle> triangles;
    for (const std::string& name : names) {
        const Instance* instance = Find(scene, name);
        // A missing instance adds no triangles, so it shows up as a difference in the counts the
        // test compares.
        if (instance == nullptr || instance->mesh == nullptr)
            continue;
        std::array<float, 4> q = QuatFromEuler(instance->rotation);
        // aiQuaternion takes w first, hence q[3] before the other three. The matrix scales a
        // point, then rotates it, then moves it, with one scale for all three axes.
        aiMatrix4x4 place(
            aiVector3D(instance->scale), aiQuaternion(q[3], q[0], q[1], q[2]),
            aiVector3D(instance->position[0], instance->position[1], instance->position[2]));
        for (const Face& face : instance->mesh->faces) {
            Triangle triangle{};
            size_t at = 0;
            for (uint32_t corner : {face.a, face.b, face.c}) {
                const Vector3& p = instance->mesh->vertices.at(corner).position;
                aiVector3D world = place * aiVector3D(p[0], p[1], p[2]);
                triangle[at++] = world.x;
                triangle[at++] = world.y;
                triangle[at++] = world.z;
            }
            triangles.push_back(triangle);
        }
    }
    // Rounded for sorting only; compared with a tolerance.
    std::sort(triangles.begin(), triangles.end(), [](const Triangle& a, const Triangle& b) {
        // Compares in hundredths, so 1.23401 and 1.23399 both become 123 and the next coordinate
        // decides. Without this, tiny float differences could put matching triangles at different
        // indices in the two lists.
        for (size_t i = 0; i < a.size(); ++i)
            if (std::lround(a[i] * 100) != std::lround(b[i] * 100))
                return std::lround(a[i] * 100) < std::lround(b[i] * 100);
        return false;
    });
    return triangles;
}

class ExtractRoundTrip : public ::testing::Test {
protected:
    std::unique_ptr<test::TextureLevel> source = test::MakeModelLevel();
    std::unique_ptr<test::TextureLevel> target = EmptyLevel();
    // Members are initialised in the order of their declaration, so this must stay below source.
    Scene original = Load(*source);

    // Extracts "Crate" into the target's texture directory and imports it from there.
    void RoundTrip(const std::string& file) {
        auto extracted = test::RunCli(source->Dir().Path(),
                                      "extract level.scn Crate -o " + target->TextureDir() + file);
        // A failed ASSERT leaves only this method, so the tests wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(extracted.exitCode, 0) << extracted.output;
        auto imported = test::RunCli(target->Dir().Path(),
                                     "import level.scn textures/" + file + " --yes --no-backup");
        // The import saves the level but doesn't exit with 0, since verifying a test level reports
        // ERROR lines for the game classes it lacks.
        ASSERT_EQ(imported.exitCode, test::kExitSavedIncompleteLevel) << imported.output;
    }

    // The original instance, moved as the extraction moves the model's base to the origin.
    Vector3 Relative(const Instance& instance) {
        // The base is read from original on each call, so "Crate" must keep its place there until
        // the last call is done.
        const Vector3& base = Find(original, "Crate")->position;
        return {instance.position[0] - base[0], instance.position[1] - base[1],
                instance.position[2] - base[2]};
    }
};

// glTF keeps meshes and instances as they are; a ".glb" keeps its PNG textures inside, and the
// import takes them from there under names made from the model's.
TEST_F(ExtractRoundTrip, GlbGivesTheSameMeshesInstancesAndTexturePixels) {
    ASSERT_NO_FATAL_FAILURE(RoundTrip("crate.glb"));
    Scene back = Load(*target);
    ASSERT_EQ(back.meshes.size(), 2u);
    // Meshes are paired by index, so their order has to survive the trip too.
    for (size_t m = 0; m < 2; ++m) {
        const Mesh& before = *original.meshes[m];
        const Mesh& after = *back.meshes[m];
        SCOPED_TRACE(before.name);
        EXPECT_EQ(after.name, before.name);
        EXPECT_EQ(after.colour, before.colour);
        // The size checks here and for the faces are fatal because the loops after them index both
        // lists.
        ASSERT_EQ(after.vertices.size(), before.vertices.size());
        for (size_t v = 0; v < before.vertices.size(); ++v) {
            ExpectNear(after.vertices[v].position, before.vertices[v].position);
            ExpectNear(after.vertices[v].normal, before.vertices[v].normal);
            EXPECT_NEAR(after.vertices[v].uv[0], before.vertices[v].uv[0], kTolerance);
            EXPECT_NEAR(after.vertices[v].uv[1], before.vertices[v].uv[1], kTolerance);
        }
        ASSERT_EQ(after.faces.size(), before.faces.size());
        for (size_t f = 0; f < before.faces.size(); ++f) {
            EXPECT_EQ(after.faces[f].a, before.faces[f].a);
            EXPECT_EQ(after.faces[f].b, before.faces[f].b);
            EXPECT_EQ(after.faces[f].c, before.faces[f].c);
        }
        ASSERT_EQ(after.materials.size(), 1u);
        EXPECT_TRUE(after.materials[0].texture.starts_with("crate-"));
        // The texture has another name in each level, so each id is made from that level's own
        // mesh and material.
        test::ExpectSameTexture(
            test::LevelTexture(source->Files(), MaterialTextureId(before, before.materials[0])),
            test::LevelTexture(target->Files(), MaterialTextureId(after, after.materials[0])));
    }
    std::vector<std::string> names;
    for (const auto& instance : back.instances)
        names.push_back(instance->name);
    // Compares the whole list, so an extra, lost or reordered instance fails.
    EXPECT_EQ(names, (std::vector<std::string>{"Crate", "Lid01", "Lid02"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const Instance& before = *Find(original, name);
        const Instance& after = *Find(back, name);
        EXPECT_EQ(after.mesh->name, before.mesh->name);
        // "Crate" itself is expected at (0, 0, 0), and the lids at their distance from it.
        ExpectNear(after.position, Relative(before));
        ExpectNear(after.rotation, before.rotation);
        EXPECT_NEAR(after.scale, before.scale, kTolerance);
    }
}

// OBJ keeps no instances: the model comes back as the same triangles where the level showed
// them, and its PNG textures with the same pixels.
TEST_F(ExtractRoundTrip, ObjGivesTheSameTrianglesAndTexturePixels) {
    ASSERT_NO_FATAL_FAILURE(RoundTrip("crate.obj"));
    Scene back = Load(*target);
    // All new positions are worked out before any is stored. With "Crate" at (1, 2, 3) and a lid
    // at (1, 2, 4), the lid belongs at (0, 0, 1); had "Crate" been moved to the origin first,
    // Relative would subtract zero and leave the lid at (1, 2, 4).
    std::vector<Vector3> moved;
    for (const auto& instance : original.instances)
        moved.push_back(Relative(*instance));
    for (size_t i = 0; i < moved.size(); ++i)
        original.instances[i]->position = moved[i];
    // The names come from the imported level because OBJ doesn't bring back the original
    // instances.
    std::vector<std::string> names;
    for (const auto& instance : back.instances)
        names.push_back(instance->name);
    std::vector<Triangle> expected = WorldTriangles(original, {"Crate", "Lid01", "Lid02"});
    std::vector<Triangle> actual = WorldTriangles(back, names);
    // Both lists are sorted, so once the counts agree, index t means the same triangle in each.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t t = 0; t < expected.size(); ++t)
        for (size_t i = 0; i < 9; ++i)
            EXPECT_NEAR(actual[t][i], expected[t][i], kTolerance) << "triangle " << t;

    // The bitmaps come back as PNG files with the same stem, so wood.bmp in the source is looked
    // up as wood.png in the target.
    for (const char* texture : {"wood", "glass"}) {
        SCOPED_TRACE(texture);
        test::ExpectSameTexture(
            test::LevelTexture(source->Files(),
                               MakeTextureId(1.0f, std::string(texture) + ".bmp", "")),
            test::LevelTexture(target->Files(),
                               MakeTextureId(1.0f, std::string(texture) + ".png", "")));
    }
}

} // namespace
} // namespace ardunel
