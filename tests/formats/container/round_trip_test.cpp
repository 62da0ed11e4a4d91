/*
 * Writes sample scenes as geometry files and loads them again, in memory and through a file on
 * disk, expecting the same scene and the same bytes. The case table holds functions rather than
 * scenes, so each test builds its own copy and shares no state with the others. ExpectSameScene
 * compares meshes and instances field by field and leaves the value trees to ExpectSameValues. The
 * disk test opens one written file with three loaders, which differ in how much of it they keep.
 */
#include "formats/container/container.h"
#include "platform/file_system.h"
#include "scene_fixtures.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::kQuiet;

// Compares two value trees node by node, children in order. Two nulls count as equal; a single
// null fails before anything is dereferenced. A failed ASSERT leaves only this call, so the caller
// still goes on to the next child.
void ExpectSameValues(const Value* expected, const Value* actual) {
    ASSERT_EQ(expected == nullptr, actual == nullptr);
    if (expected == nullptr)
        return;
    EXPECT_EQ(expected->type, actual->type);
    EXPECT_EQ(expected->name, actual->name);
    EXPECT_EQ(expected->text, actual->text);
    EXPECT_EQ(expected->payload, actual->payload);
    ASSERT_EQ(expected->children.size(), actual->children.size());
    for (size_t i = 0; i < expected->children.size(); ++i)
        ExpectSameValues(expected->children[i].get(), actual->children[i].get());
}

void ExpectSameScene(const Scene& expected, const Scene& actual) {
    // The counts must match before the loop indexes both lists with i. Pairing by index also makes
    // the order of the meshes part of the check.
    ASSERT_EQ(expected.meshes.size(), actual.meshes.size());
    for (size_t i = 0; i < expected.meshes.size(); ++i) {
        const Mesh& a = *expected.meshes[i];
        const Mesh& b = *actual.meshes[i];
        SCOPED_TRACE(a.name);
        EXPECT_EQ(a.name, b.name);
        // Any geometry type other than 1 is expected to come back as 2.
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
        // Each scene has its own mesh objects, so the link is compared by mesh name and not by
        // pointer. Both instances must have a mesh.
        EXPECT_EQ(a.mesh->name, b.mesh->name);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.rotation, b.rotation);
        EXPECT_EQ(a.scale, b.scale);
    }
}

// The label becomes part of the test name, so it must be unique and hold only letters, digits and
// underscores.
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
// No instance uses mesh "B", so this also covers a mesh that is stored without being placed.
Scene FormatOneOnly() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("A", 1, 4, 3));
    scene.meshes.push_back(test::MakeMesh("B", 1, 1, 0));
    test::AddInstance(scene, "A", scene.meshes[0].get());
    return scene;
}
Scene UntexturedFormatTwo() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Plain", 2, 2, 1));
    scene.meshes[0]->materials[0] = {"", "o.bmp", ""};
    // Points each face at material 0, the entry just replaced, so that no face keeps another index
    // from the fixture.
    for (Face& face : scene.meshes[0]->faces)
        face.material = 0;
    test::AddInstance(scene, "Plain", scene.meshes[0].get());
    return scene;
}
// Covers both formats in a scene with meshes but no instance at all.
Scene MeshWithoutFaces() {
    Scene scene;
    scene.meshes.push_back(test::MakeMesh("Nothing", 2, 0, 0));
    scene.meshes.push_back(test::MakeMesh("Nothing1", 1, 0, 1));
    return scene;
}

// A file of several megabytes: larger than the block the reader fetches at once and than what the
// writer holds before handing bytes to the file, so that sections are read across blocks and the
// header, directory and instance table are written after the bytes behind them went out.
Scene ManyMeshes() {
    Scene scene;
    for (int i = 0; i < 600; ++i) {
        // The format alternates: even i gives 1 and odd i gives 2, so there are 300 meshes of
        // each, side by side in the file.
        scene.meshes.push_back(test::MakeMesh("M" + std::to_string(i), 1 + i % 2, 200, 2));
        scene.meshes.back()->values = MakeValue(ValueType::Group, scene.meshes.back()->name);
        // The number differs from mesh to mesh, so values attached to the wrong mesh would be
        // noticed.
        scene.meshes.back()->values->children.push_back(test::MakeIntValue("Height", i));
        // The instance points at the mesh object itself, not at its slot in the vector, so it
        // stays valid when later meshes make the vector grow.
        test::AddInstance(scene, "I" + std::to_string(i), scene.meshes.back().get());
    }
    return scene;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Goes from scene to bytes to scene to bytes. The scene comparison shows that nothing the helpers
// compare was lost; the byte comparison also catches differences in layout that leave the scene
// equal.
TEST_P(RoundTrip, LoadOfWriteGivesTheSceneAndWriteOfLoadGivesTheBytes) {
    Scene original = GetParam().make();
    std::vector<uint8_t> first = BuildGrf(SceneView(original), kQuiet);

    Scene loaded;
    ASSERT_TRUE(LoadSceneFromBytes(loaded, first, kQuiet));
    ExpectSameScene(original, loaded);

    // Written back from the kept records, the file is the same byte for byte.
    std::vector<uint8_t> second = BuildGrf(SceneView(loaded), kQuiet);
    EXPECT_EQ(first, second);
    // And writing the same scene twice gives identical files.
    EXPECT_EQ(second, BuildGrf(SceneView(loaded), kQuiet));
}

TEST_P(RoundTrip, TheFileOnDiskHasTheBytesInMemoryAndReadsBackTheSame) {
    Scene original = GetParam().make();
    test::TempDir dir;
    std::string path = dir.File("level.grf");
    ASSERT_TRUE(WriteGrf(original, path, kQuiet));
    auto written = ReadWholeFile(path);
    ASSERT_TRUE(written);
    // Ties the two writers together: the file from WriteGrf must equal the bytes from BuildGrf,
    // also for the large scene that is written out in parts.
    EXPECT_EQ(*written, BuildGrf(SceneView(original), kQuiet));

    Scene loaded;
    ASSERT_TRUE(LoadScene(loaded, path, kQuiet));
    ExpectSameScene(original, loaded);

    // The reader for the texture scan gets everything but the geometry.
    Scene named;
    ASSERT_TRUE(LoadSceneMaterials(named, path, kQuiet));
    ASSERT_EQ(named.meshes.size(), original.meshes.size());
    // Meshes are paired by index, so this loader must keep their order and their materials and
    // values even though it leaves the faces empty.
    for (size_t i = 0; i < original.meshes.size(); ++i) {
        EXPECT_EQ(named.meshes[i]->name, original.meshes[i]->name);
        EXPECT_EQ(named.meshes[i]->materials, original.meshes[i]->materials);
        EXPECT_TRUE(named.meshes[i]->faces.empty());
        ExpectSameValues(original.meshes[i]->values.get(), named.meshes[i]->values.get());
    }
    ASSERT_EQ(named.instances.size(), original.instances.size());
    for (size_t i = 0; i < original.instances.size(); ++i)
        EXPECT_EQ(named.instances[i]->mesh->name, original.instances[i]->mesh->name);

    // The load for checks decodes everything and keeps no record as read.
    Scene toRead;
    ASSERT_TRUE(LoadSceneToRead(toRead, path, kQuiet));
    ExpectSameScene(original, toRead);
    for (const auto& mesh : toRead.meshes) {
        EXPECT_TRUE(mesh->keptGeometry.empty());
        EXPECT_TRUE(mesh->keptMapping.empty());
    }
}

// Runs both tests on each scene. The lambda ends the test name with the label, so a failure shows
// "manyMeshes" and not an index.
INSTANTIATE_TEST_SUITE_P(Scenes, RoundTrip,
                         ::testing::Values(RoundTripCase{"empty", EmptyScene},
                                           RoundTripCase{"level", Level},
                                           RoundTripCase{"formatOne", FormatOneOnly},
                                           RoundTripCase{"untextured", UntexturedFormatTwo},
                                           RoundTripCase{"noFaces", MeshWithoutFaces},
                                           RoundTripCase{"manyMeshes", ManyMeshes}),
                         [](const auto& testInfo) { return std::string(testInfo.param.label); });

} // namespace
} // namespace ardunel
