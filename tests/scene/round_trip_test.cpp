/*
 * Writes scenes to GRF bytes, loads them back and writes them again, to show that neither
 * direction loses anything. Each case supplies a function that builds a scene; the one
 * parameterised test compares the loaded scene with the original field by field, then the two
 * files byte by byte. The comparison helpers go by position, so the order of meshes, instances and
 * child values has to survive as well.
 */
#include "scene/container.h"
#include "scene_fixtures.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::kQuiet;

// Walks both trees in step. A failed ASSERT leaves only the current call, so the rest of that
// subtree is skipped while its siblings are still compared.
void ExpectSameValues(const Value* expected, const Value* actual) {
    // Either both are null or neither is; past the return below both can be dereferenced.
    ASSERT_EQ(expected == nullptr, actual == nullptr);
    if (expected == nullptr)
        return;
    EXPECT_EQ(expected->type, actual->type);
    EXPECT_EQ(expected->name, actual->name);
    EXPECT_EQ(expected->text, actual->text);
    EXPECT_EQ(expected->payload, actual->payload);
    // The loop indexes both lists by the first one's size, so a difference has to end the call
    // here.
    ASSERT_EQ(expected->children.size(), actual->children.size());
    for (size_t i = 0; i < expected->children.size(); ++i)
        ExpectSameValues(expected->children[i].get(), actual->children[i].get());
}

void ExpectSameScene(const Scene& expected, const Scene& actual) {
    ASSERT_EQ(expected.meshes.size(), actual.meshes.size());
    for (size_t i = 0; i < expected.meshes.size(); ++i) {
        const Mesh& a = *expected.meshes[i];
        const Mesh& b = *actual.meshes[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, b.name);
        // Type 1 must stay 1, and whatever else the original holds must come back as 2.
        EXPECT_EQ(a.geometryType == 1 ? 1 : 2, b.geometryType);
        EXPECT_EQ(a.faces, b.faces);
        EXPECT_EQ(a.vertices, b.vertices);
        EXPECT_EQ(a.materials, b.materials);
        EXPECT_EQ(a.geometryVector, b.geometryVector);
        EXPECT_EQ(a.colour, b.colour);
        EXPECT_EQ(a.materialTail, b.materialTail);
        ExpectSameValues(a.values.get(), b.values.get());
    }
    ASSERT_EQ(expected.instances.size(), actual.instances.size());
    for (size_t i = 0; i < expected.instances.size(); ++i) {
        const Instance& a = *expected.instances[i];
        const Instance& b = *actual.instances[i];
        EXPECT_EQ(a.name, b.name);
        // The scenes have separate mesh objects, so the names are compared and not the pointers.
        // Both instances must have a mesh.
        EXPECT_EQ(a.mesh->name, b.mesh->name);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.scale, b.scale);
    }
}

// Holds a function and not a finished scene, so each test builds its own when it runs and
// GoogleTest has only two pointers to copy.
struct RoundTripCase {
    const char* label;
    Scene (*make)();
};

Scene EmptyScene() {
    return Scene();
}
Scene Level() {
    return test::MakeLevel();
}
// Mesh B gets no instance, so this also covers a mesh that nothing places.
Scene FormatOneOnly() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("A", 1, 4, 3));
    scene.meshes.push_back(test::MakeMesh("B", 1, 1, 0));
    test::AddInstance(scene, "A", scene.meshes[0].get());
    // The instance refers to a mesh that `scene.meshes` holds by smart pointer. The mesh itself
    // does not move when the scene is returned.
    return scene;
}
Scene UntexturedFormatTwo() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Plain", 2, 2, 1));
    scene.meshes[0]->materials[0] = {"", "o.bmp", ""};
    // Points every face at the material set above, the one whose first name is empty.
    for (Face& face : scene.meshes[0]->faces)
        face.material = 0;
    test::AddInstance(scene, "Plain", scene.meshes[0].get());
    return scene;
}
Scene MeshWithoutFaces() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Nothing", 2, 0, 0));
    scene.meshes.push_back(test::MakeMesh("Nothing1", 1, 0, 1));
    return scene;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// The path is original, `first`, `loaded`, `second`. Comparing scenes shows what loading lost;
// comparing bytes also catches differences in fields that ExpectSameScene does not look at.
TEST_P(RoundTrip, LoadOfWriteGivesTheSceneAndWriteOfLoadGivesTheBytes) {
    Scene original = GetParam().make();
    std::vector<uint8_t> first = BuildGrf(SceneView(original), kQuiet);

    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, first, kQuiet));
    // The ASSERTs inside return from the helper only, so the byte comparisons below run even after
    // a mismatch.
    ExpectSameScene(original, loaded);

    // Written back from the kept records, the file is the same byte for byte.
    std::vector<uint8_t> second = BuildGrf(SceneView(loaded), kQuiet);
    EXPECT_EQ(first, second);
    // And writing the same scene twice gives identical files.
    EXPECT_EQ(second, BuildGrf(SceneView(loaded), kQuiet));
}

// The labels become part of the test names, so they must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Scenes, RoundTrip,
                         ::testing::Values(RoundTripCase{"empty", EmptyScene},
                                           RoundTripCase{"level", Level},
                                           RoundTripCase{"formatOne", FormatOneOnly},
                                           RoundTripCase{"untextured", UntexturedFormatTwo},
                                           RoundTripCase{"noFaces", MeshWithoutFaces}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
} // namespace ardunel
