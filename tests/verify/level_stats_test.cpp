/*
 * Checks the numbers GatherLevelStats derives from a scene and a texture directory built by hand.
 * MeshWith and Level keep those inputs small enough to work out the expected totals on paper. The
 * first test covers the table of classes, the second the textures, palettes, materials and faces.
 */
#include "verify/level_stats.h"
#include "verify_fixtures.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::Group;
using test::Int;
using test::Str;

// There is one face more than there are materials, so the two totals can't be mixed up unnoticed:
// two materials give three faces.
std::unique_ptr<Mesh> MeshWith(const std::string& name, std::unique_ptr<Value> values,
                               std::vector<Material> materials = {}) {
    auto mesh = CreateMesh();
    mesh->name = name;
    mesh->values = std::move(values);
    mesh->materials = std::move(materials);
    mesh->faces.resize(mesh->materials.size() + 1);
    return mesh;
}

PidEntry Level(TextureId id, uint32_t side, int32_t palette) {
    PidEntry entry;
    entry.id = id;
    entry.width = entry.height = entry.pitch = side;
    entry.paletteIndex = palette;
    return entry;
}

TEST(LevelStats, CountsClassesAsVerificationFindsThem) {
    Scene scene;
    scene.meshes.push_back(MeshWith("a", Group("a", Str("Class", "CInstance"))));
    scene.meshes.push_back(MeshWith("b", Group("b", Int("x", 1), Str("Class", "CInstance"))));
    scene.meshes.push_back(MeshWith("sky", Group("sky", Str("Class", "CSky"))));
    // A group without a class, a nested class that belongs to another script, no values, and a
    // single value that is no group.
    scene.meshes.push_back(MeshWith("c", Group("c", Group("inner", Str("Class", "CSky")))));
    scene.meshes.push_back(MeshWith("d", nullptr));
    scene.meshes.push_back(MeshWith("e", Str("Class", "CInstance")));
    LevelStats stats = GatherLevelStats(scene, PidDirectory{}, nullptr);
    // Meshes a and b add to CInstance, sky to CSky, and c to the row for groups without a class of
    // their own; d and e add to no row. Rows are compared by position, so their order matters.
    const std::vector<std::pair<std::string, size_t>> expected = {
        {"", 1}, {"CInstance", 2}, {"CSky", 1}};
    ASSERT_EQ(stats.classes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(stats.classes[i].className, expected[i].first);
        EXPECT_EQ(stats.classes[i].groups, expected[i].second);
    }
    EXPECT_EQ(stats.meshes, 6u);
    EXPECT_FALSE(stats.space);
}

TEST(LevelStats, TexturesTakeTheirLargestLevelAndCountTheirLevels) {
    Scene scene;
    scene.meshes.push_back(MeshWith("a", nullptr, {{"wall.bmp", "", ""}, {"wall.bmp", "", ""}}));
    const TextureId wall = MaterialTextureId(*scene.meshes[0], scene.meshes[0]->materials[0]);
    PidDirectory directory;
    directory.palettes.resize(3);
    // The three wall levels make one texture with the width of the largest, 64. Id 5 counts as a
    // texture too, but the packing record does not, so five entries give two textures.
    directory.entries = {Level(wall, 64, 2), Level(5, 16, -1), Level(wall, 32, 2),
                         Level(wall, 16, 2), MakePackingRecord(0, 2)};
    LevelStats stats = GatherLevelStats(scene, directory, nullptr);
    ASSERT_EQ(stats.textures.size(), 2u);
    EXPECT_EQ(stats.textures[0].name, "wall.bmp");
    EXPECT_EQ(stats.textures[0].width, 64u);
    EXPECT_EQ(stats.textures[0].mipLevels, 3);
    EXPECT_EQ(stats.textures[0].paletteIndex, 2);
    EXPECT_EQ(stats.textures[1].name, "");
    EXPECT_EQ(stats.textures[1].mipLevels, 1);
    EXPECT_EQ(stats.palettes, 3u);
    EXPECT_EQ(stats.paletteRoom, 98);
    EXPECT_EQ(stats.materials, 2u);
    EXPECT_EQ(stats.faces, 3u);
}

} // namespace
} // namespace ardunel
