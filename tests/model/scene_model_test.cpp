/*
 * Checks how meshes, instances and value groups are tied together: resetting a mesh, handing a
 * group to an instance's mesh, giving a mesh a group of its own and clearing a scene. The
 * AttachValues tests pass a raw pointer that names the group along with the unique_ptr that may
 * hold it, so they can check both what the mesh has and who owns the group afterwards.
 */
#include "model/scene.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(SceneModel, ResetMeshRestoresTheInitialStateButKeepsTheCentre) {
    auto mesh = CreateMesh();
    // Every field is set to something other than what is expected after the reset, so a field the
    // reset forgets is noticed.
    mesh->name = "Crate";
    mesh->values = MakeValue(ValueType::Group, "Crate");
    mesh->faces.push_back({});
    mesh->vertices.push_back({});
    mesh->materials.push_back({"a.bmp", "", ""});
    mesh->geometryVector = {1, 2, 3};
    mesh->colour = {4, 5, 6};
    mesh->scale = 7;
    mesh->centre = {8, 9, 10};
    mesh->keptGeometry = {1};
    mesh->keptMapping = {2};
    mesh->materialTail = {1, 2, 3, 4, 5};
    mesh->dirRef = 0x80000004;
    mesh->geometryType = 1;

    ResetMesh(*mesh);

    EXPECT_TRUE(mesh->name.empty());
    EXPECT_EQ(mesh->values, nullptr);
    EXPECT_TRUE(mesh->faces.empty() && mesh->vertices.empty() && mesh->materials.empty());
    EXPECT_EQ(mesh->geometryVector, (Vector3{0, 0, 0}));
    EXPECT_EQ(mesh->colour, (std::array<uint8_t, 3>{0, 0, 0}));
    // The initial scale, dirRef and geometryType are 1, -1 and 2, so a reset that merely zeroed
    // the mesh would fail here.
    EXPECT_EQ(mesh->scale, 1.0f);
    EXPECT_EQ(mesh->centre, (Vector3{8, 9, 10}));
    EXPECT_TRUE(mesh->keptGeometry.empty() && mesh->keptMapping.empty());
    EXPECT_EQ(mesh->materialTail, (std::array<uint32_t, 5>{}));
    EXPECT_EQ(mesh->dirRef, -1);
    EXPECT_EQ(mesh->geometryType, 2);
}

// Two instances share one mesh and a third has its own, which shows that the group belongs to the
// mesh and not to the instance.
class AttachValuesTest : public ::testing::Test {
protected:
    AttachValuesTest() {
        first.mesh = &mesh;
        second.mesh = &mesh;
        other.mesh = &otherMesh;
    }
    Mesh mesh;
    Mesh otherMesh;
    Instance first;
    Instance second;
    Instance other;
    std::unique_ptr<Value> none;
};

TEST_F(AttachValuesTest, NoGroupOnAMeshWithoutValuesChangesNothing) {
    EXPECT_TRUE(AttachValues(first, nullptr, none));
    EXPECT_EQ(mesh.values, nullptr);
}

TEST_F(AttachValuesTest, TheMeshKeepsItsFirstGroup) {
    auto groupA = MakeValue(ValueType::Group, "A");
    auto groupB = MakeValue(ValueType::Group, "B");
    Value* a = groupA.get();
    Value* b = groupB.get();

    EXPECT_TRUE(AttachValues(first, a, groupA));
    EXPECT_EQ(mesh.values.get(), a);
    EXPECT_EQ(groupA, nullptr);

    // groupA is null by now; the raw pointer alone tells that the mesh already has this group.
    EXPECT_TRUE(AttachValues(second, a, groupA));  // the same group again
    EXPECT_FALSE(AttachValues(second, b, groupB)); // a different group
    // Asking for no group succeeds on a mesh without values but conflicts with one that has a
    // group.
    EXPECT_FALSE(AttachValues(second, nullptr, none));
    EXPECT_EQ(mesh.values.get(), a);
    EXPECT_EQ(groupB.get(), b); // still with its holder
}

TEST_F(AttachValuesTest, AGroupStaysWithTheFirstMeshThatTookIt) {
    auto group = MakeValue(ValueType::Group, "A");
    Value* a = group.get();
    EXPECT_TRUE(AttachValues(first, a, group));
    // The mesh of `first` owns the group and `group` is null, so there is nothing left to hand
    // over.
    EXPECT_FALSE(AttachValues(other, a, group));
    EXPECT_EQ(otherMesh.values, nullptr);
    EXPECT_EQ(mesh.values.get(), a);
}

TEST(SceneModel, SetObjectFloatGivesTheMeshAGroupNamedAfterIt) {
    auto mesh = CreateMesh();
    mesh->name = "Crate";
    SetObjectFloat(*mesh, "ext_ImportScale", 0.5f);
    ASSERT_TRUE(mesh->values);
    EXPECT_EQ(mesh->values->name, "Crate");
    EXPECT_EQ(mesh->values->type, ValueType::Group);
    // The default of 1.0 differs from the stored 0.5, so a missing member cannot pass.
    EXPECT_FLOAT_EQ(GetFloat(mesh->values.get(), "ext_ImportScale", 1.0f), 0.5f);
}

TEST(SceneModel, ClearEmptiesBothLists) {
    Scene scene;
    scene.meshes.push_back(CreateMesh());
    scene.meshes.back()->values = MakeValue(ValueType::Group, "A");
    scene.instances.push_back(std::make_unique<Instance>());
    scene.instances.back()->mesh = scene.meshes.back().get();
    scene.Clear();
    EXPECT_TRUE(scene.meshes.empty());
    EXPECT_TRUE(scene.instances.empty());
}

} // namespace
} // namespace ardunel
