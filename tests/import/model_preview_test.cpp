#include "formats/container/container.h"
#include "import/model_preview.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"
#include "support/text_model.h"
#include "support/texture_level.h"
#include "three_ds_fixture.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

std::vector<uint8_t> Bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

std::vector<uint8_t> GrfOfTwoTriangles() {
    Scene scene;
    scene.meshes.push_back(test::TexturedMesh("Floor", {{"a.bmp", "", ""}, {"b.bmp", "", ""}}));
    SceneView view(scene);
    return BuildGrf(view, Diagnostics());
}

struct PreviewCase {
    const char* file;
    std::function<std::vector<uint8_t>()> bytes;
    std::string caption;
    size_t triangles;
};

// Each reader the import uses, by the file's ending; a file none of them can read gives its name
// and no triangles.
TEST(ModelPreview, EachFormatGivesItsMeshesAndTriangles) {
    const std::string garbage(64, 'x');
    const PreviewCase cases[] = {
        {"box.tpm", [] { return Bytes(test::TriangleTpm("Box", "0,0,0")); },
         "box.tpm: 1 mesh, 1 triangle", 1},
        {"tetra.tpm", [] { return Bytes(test::TetrahedronTpm("Tetra")); },
         "tetra.tpm: 1 mesh, 4 triangles", 4},
        {"floor.grf", GrfOfTwoTriangles, "floor.grf: 1 mesh, 2 triangles", 2},
        {"sample.3ds", [] { return test::ThreeDsFileBytes(test::SampleFixture()); },
         "sample.3ds: 2 meshes, 3 triangles", 3},
        {"bad.grf", [&] { return Bytes(garbage); }, "bad.grf", 0},
        {"bad.3ds", [&] { return Bytes(garbage); }, "bad.3ds", 0},
        {"bad.obj", [&] { return Bytes(garbage); }, "bad.obj", 0},
        {"bad.tpm", [&] { return Bytes(garbage); }, "bad.tpm", 0},
        {"empty.tpm", [] { return std::vector<uint8_t>(); }, "empty.tpm", 0},
    };
    test::TempDir dir;
    for (const PreviewCase& c : cases) {
        SCOPED_TRACE(c.file);
        const ModelPreview preview = BuildModelPreview(dir.Write(c.file, c.bytes()));
        EXPECT_EQ(preview.caption, c.caption);
        EXPECT_EQ(preview.triangles.size(), c.triangles * 9);
    }
}

// The child readers hand meshes over shrunk to a unit box around their centre; the preview puts
// them back where the file has them.
TEST(ModelPreview, MeshesFromAChildReaderKeepTheFilesCoordinates) {
    test::TempDir dir;
    const ModelPreview preview =
        BuildModelPreview(dir.Write("sample.3ds", test::ThreeDsFileBytes(test::SampleFixture())));
    ASSERT_EQ(preview.triangles.size(), 27u);
    // The plate, last in the file: (-1, -1, 5), (1, -1, 5), (1, 1, 5).
    const std::vector<float> plate(preview.triangles.end() - 9, preview.triangles.end());
    const float expected[] = {-1, -1, 5, 1, -1, 5, 1, 1, 5};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_NEAR(plate[i], expected[i], 1e-5) << "coordinate " << i;
}

TEST(ModelPreview, AFileOverTheLimitOrMissingGivesNoTriangles) {
    test::TempDir dir;
    const std::string model = dir.Write("tetra.tpm", test::TetrahedronTpm("Tetra"));
    const std::string binary = dir.Write("floor.grf", GrfOfTwoTriangles());
    // Each file against the limit of its kind: text or binary.
    ModelPreviewLimits smallText;
    smallText.maxTextFileBytes = 16;
    ModelPreviewLimits smallBinary;
    smallBinary.maxFileBytes = 16;
    EXPECT_TRUE(BuildModelPreview(model, smallText).triangles.empty());
    EXPECT_EQ(BuildModelPreview(model, smallText).caption, "tetra.tpm");
    EXPECT_FALSE(BuildModelPreview(model, smallBinary).triangles.empty());
    EXPECT_TRUE(BuildModelPreview(binary, smallBinary).triangles.empty());
    EXPECT_FALSE(BuildModelPreview(binary, smallText).triangles.empty());
    EXPECT_TRUE(BuildModelPreview(dir.File("missing.tpm")).triangles.empty());
}

// Above the triangle limit an even sample is shown, and the caption still counts them all.
TEST(ModelPreview, ALargeModelIsSampledEvenly) {
    test::TempDir dir;
    const std::string model = dir.Write("big.tpm", test::TetrahedronTpm("Big", 1000));
    ModelPreviewLimits limits;
    limits.maxTriangles = 100;
    const ModelPreview preview = BuildModelPreview(model, limits);
    EXPECT_EQ(preview.caption, "big.tpm: 1 mesh, 1000 triangles (100 shown)");
    ASSERT_EQ(preview.triangles.size(), 100u * 9);
    // Every tenth face: faces 0, 10, 20, ... are the tetrahedron's faces 0 and 2 by turns, where
    // the first hundred faces would show all four.
    std::set<std::vector<float>> distinct;
    for (size_t at = 0; at < preview.triangles.size(); at += 9)
        distinct.insert({preview.triangles.begin() + at, preview.triangles.begin() + at + 9});
    EXPECT_EQ(distinct.size(), 2u);
}

} // namespace
} // namespace ardunel
