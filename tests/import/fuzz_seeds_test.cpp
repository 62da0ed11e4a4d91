// Writes the seed corpora of the model fuzz targets from the project's own writers and assimp's
// exporter. Run by hand when the formats change:
//   import_tests --gtest_also_run_disabled_tests --gtest_filter='*WriteSeedCorpora*'

#include "import/assimp_load.h"
#include "import/three_ds_wire.h"
#include "support/assimp_scene.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace ardunel::test {
namespace {

// Puts one seed into the target's corpus directory under the source tree, creating that directory
// when it does not exist. The bytes are first written to a scratch directory and then copied over
// under the same name.
void WriteSeed(const std::string& target, const std::string& name,
               const std::vector<uint8_t>& bytes) {
    std::filesystem::path dir = std::filesystem::path(SourceDir()) / "fuzz" / "corpus" / target;
    std::filesystem::create_directories(dir);
    TempDir scratch;
    std::string written = scratch.Write(name, bytes);
    // Without overwrite_existing, copy_file would fail on a seed left by an earlier run, so the
    // corpora could not be written again in place.
    std::filesystem::copy_file(written, dir / name,
                               std::filesystem::copy_options::overwrite_existing);
}

FixtureFile SmoothedWithTexels() {
    FixtureFile file;
    file.materials = {{"Bark", "bark.bmp", "", "barkbump.bmp"}};
    FixtureMesh trunk;
    trunk.name = "Trunk";
    trunk.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 2}};
    trunk.texels = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    // Four sides meet at point 4, the apex. Their material names cover three cases: "Bark" is
    // declared above, "Default" is not, and the last is empty.
    trunk.faces = {
        {0, 1, 4, "Bark", 1}, {1, 2, 4, "Bark", 1}, {2, 3, 4, "Default", 1}, {3, 0, 4, "", 2}};
    file.meshes = {trunk};
    FixtureNode node;
    node.name = "Trunk";
    node.id = 1;
    node.pivot = {0.5f, 0.5f, 0};
    node.position = {3, 4, 5};
    node.rotation = {{{1, 0, 0}, 1.0f}};
    node.scale = {1.5f, 1.5f, 1.5f};
    file.nodes = {node};
    return file;
}

// Two meshes, one placed twice and turned, a textured material: what most model files hold.
ScenePlan SmallScene() {
    ScenePlan plan;
    plan.materials = {{"Bark", "maps/bark.bmp", {1, 1, 1}}, {"Plain", "", {0.2f, 0.4f, 0.6f}}};
    plan.meshes = {{"Crate",
                    {{0, 0, 0}, {4, 0, 0}, {0, 0, -2}, {0, 1, 0}},
                    {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                    0},
                   {"Slab", {{-1, 0, 1}, {1, 0, 1}, {1, 0, -1}}, {}, {{0, 1, 2}}, 1}};
    // The first two nodes share mesh 0; the third has an empty name and places mesh 1.
    plan.nodes = {{"Crate01", {0}, {10, 30, -20}, {0, 1, 0}, 0.5f, {2, 2, 2}},
                  {"Crate02", {0}, {-5, 1, 0}},
                  {"", {1}}};
    return plan;
}

// The import target takes a byte that picks the file's ending, then the file; the conversion
// target takes any bytes, and a file is as good a start as any.
void WriteExportedSeed(const std::string& name, const char* format) {
    TempDir scratch;
    ASSERT_TRUE(ExportScene(SmallScene(), format, scratch.File(name)));
    const std::vector<uint8_t> file = ReadFileBytes(scratch.File(name));
    // The ending keeps its dot, as "scene.glb" gives ".glb". A name without a dot would make
    // substr throw.
    const std::string ending = name.substr(name.rfind('.'));
    uint8_t selector = 0;
    // The selector is the ending's index in the list. An unknown ending stops at the list's size,
    // which the assertion below turns into a failure before any seed is written.
    while (selector < std::size(kAssimpModelEndings) && kAssimpModelEndings[selector] != ending)
        ++selector;
    ASSERT_LT(selector, std::size(kAssimpModelEndings)) << ending;
    // Every byte starts as the selector, then the file overwrites all but the first: a file of 3
    // bytes gives 4, selector first.
    std::vector<uint8_t> input(file.size() + 1, selector);
    std::copy(file.begin(), file.end(), input.begin() + 1);
    WriteSeed("fuzz_assimp_import", name, input);
    WriteSeed("fuzz_assimp_convert", name, file);
}

// The DISABLED_ prefix keeps ordinary test runs from rewriting the corpora in the source tree.
TEST(FuzzSeeds, DISABLED_WriteSeedCorpora) {
    WriteExportedSeed("scene.glb", "glb2");
    // This format exports no material file beside the model, which suits a seed that is a single
    // file.
    WriteExportedSeed("scene.obj", "objnomtl");
    WriteExportedSeed("scene.dae", "collada");
    WriteExportedSeed("scene.fbx", "fbxa");

    WriteSeed("fuzz_3ds_import", "sample.3ds", ThreeDsFileBytes(SampleFixture()));
    WriteSeed("fuzz_3ds_import", "smoothed.3ds", ThreeDsFileBytes(SmoothedWithTexels()));
    FixtureFile nodesOnly;
    FixtureNode dummy;
    dummy.name = "$$$DUMMY";
    dummy.id = 7;
    nodesOnly.nodes = {dummy};
    WriteSeed("fuzz_3ds_import", "dummy-only.3ds", ThreeDsFileBytes(nodesOnly));

    ThreeDsMesh mesh;
    mesh.name = "Crate";
    mesh.scale = 2;
    mesh.centre = {0.5f, 0, 1};
    mesh.vertices = {{{-1, -1, 0}, {0, 0}, {0, 0, 1}},
                     {{1, -1, 0}, {1, 0}, {0, 0, 1}},
                     {{1, 1, 0}, {1, 1}, {0, 0, 1}}};
    // The second face names vertex 5, though the mesh has only vertices 0 to 2, so this seed also
    // carries an index past the end.
    mesh.faces = {{0, 1, 2, 0}, {0, 1, 5, 1}};
    mesh.materials = {{"a.bmp", "", ""}, {"b.bmp", "bmask.bmp", "bbump.bmp"}};
    ThreeDsNode node;
    node.name = "Crate";
    node.instanceName = "Crate01";
    node.pivot = {1, 0, 0};
    node.position = {10, 0, 0};
    // A unit quaternion with w last: sin and cos of 22.5 degrees, so a turn of 45 degrees about z.
    node.rotation = {0, 0, 0.38268343f, 0.9238795f};
    node.scale = {2, 2, 2};
    WriteSeed("fuzz_3ds_wire", "mesh-and-node",
              EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {mesh}, {node}));
    WriteSeed("fuzz_3ds_wire", "not-loadable",
              EncodeThreeDsMessage(ThreeDsWireStatus::NotLoadable, {}, {}));
    // Only the name is set. Unlike "not-loadable", this message reports success and still carries
    // a mesh.
    ThreeDsMesh empty;
    empty.name = "Empty";
    WriteSeed("fuzz_3ds_wire", "empty-mesh",
              EncodeThreeDsMessage(ThreeDsWireStatus::Loaded, {empty}, {}));
}

} // namespace
} // namespace ardunel::test
