/*
 * Writes small 3DS models to a temporary folder, runs them through Convert3dsFile, and checks the
 * meshes, instances and report lines that reach a recording sink. A test builds its model from
 * fixture structs, calls Convert, then looks results up by name in the sink the fixture object
 * shares with it. The expected numbers follow one chain: points are normalised into a box, the
 * mesh keeps the scale and centre of that step, and the instance's position and scale make up for
 * it. The last two tests leave files aside and check the conversion between quaternions and Euler
 * angles directly.
 */
#include "import/three_ds_convert.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace ardunel::test {
namespace {

// An absolute bound for each component, fit for values near 1. Tests whose expected values pass
// through sines, cosines or long sums give a looser one.
constexpr float kTolerance = 1e-5f;

void ExpectNear(const Vector3& actual, const Vector3& expected, float tolerance = kTolerance) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "component " << i;
}

// Writes the fixture and converts it, keeping what the conversion hands over.
class ThreeDsConvertTest : public ::testing::Test {
protected:
    // A failed write is recorded without stopping the test, so the conversion still runs. The path
    // stays in path_ because sinks and warnings are checked against the exact path the conversion
    // was given.
    bool Convert(const FixtureFile& fixture) {
        path_ = dir_.File("model.3ds");
        EXPECT_TRUE(WriteThreeDsFile(fixture, path_));
        return Convert3dsFile(path_, sink_.Sink());
    }

    const Mesh& MeshNamed(const std::string& name) {
        const Mesh* mesh = sink_.FindMesh(name);
        EXPECT_NE(mesh, nullptr) << name;
        static const Mesh none;
        return mesh != nullptr ? *mesh : none;
    }

    TempDir dir_;
    std::string path_;
    RecordingSink sink_;
};

// The single face names points 0, 1 and 2, has an empty material name and belongs to no smoothing
// group, so `points` needs at least three entries.
FixtureMesh Triangle(const std::string& name, std::vector<std::array<float, 3>> points) {
    FixtureMesh mesh;
    mesh.name = name;
    mesh.points = std::move(points);
    mesh.faces = {{0, 1, 2, "", 0}};
    return mesh;
}

// Leaves the transform, parent and kind at the fixture's defaults; tests set only what they are
// about. Another node refers to this one by `id`, through its `parent`.
FixtureNode ObjectNode(const std::string& name, uint16_t id) {
    FixtureNode node;
    node.name = name;
    node.id = id;
    return node;
}

// The longest side is 4, so the scale is half of it, 2. The box centre (2, 1, 0.5) is stored
// divided by that scale, as (1, 0.5, 0.25). A point becomes (p - box centre) / scale: (0, 0, 0)
// gives (-1, -0.5, -0.25). The shorter sides therefore do not reach -1 and 1.
TEST_F(ThreeDsConvertTest, MeshIsNormalisedIntoABoxFromMinusOneToOne) {
    FixtureMesh box = Triangle("Box", {{0, 0, 0}, {4, 2, 1}, {4, 0, 0}});
    ASSERT_TRUE(Convert({{}, {box}, {}}));
    const Mesh& mesh = MeshNamed("Box");
    EXPECT_EQ(mesh.scale, 2.0f);
    ExpectNear(mesh.centre, {1.0f, 0.5f, 0.25f});
    ExpectNear(mesh.vertices[0].position, {-1.0f, -0.5f, -0.25f});
    ExpectNear(mesh.vertices[1].position, {1.0f, 0.5f, 0.25f});
    ExpectNear(mesh.vertices[2].position, {1.0f, -0.5f, -0.25f});
}

TEST_F(ThreeDsConvertTest, PointsAreTakenBackIntoTheMeshsOwnSpace) {
    // The same box, stored by the modeller moved by (10, 20, 30).
    FixtureMesh box = Triangle("Box", {{10, 20, 30}, {14, 22, 31}, {14, 20, 30}});
    // The fourth row is the translation, so the conversion has to apply the inverse: (14, 22, 31)
    // goes back to (4, 2, 1). With the matrix ignored the scale would still be 2, but the centre
    // would come out as (6, 10.5, 15.25).
    box.matrix = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 20, 30, 1}}};
    ASSERT_TRUE(Convert({{}, {box}, {}}));
    const Mesh& mesh = MeshNamed("Box");
    EXPECT_EQ(mesh.scale, 2.0f);
    ExpectNear(mesh.centre, {1.0f, 0.5f, 0.25f});
    ExpectNear(mesh.vertices[1].position, {1.0f, 0.5f, 0.25f});
}

// A box without extent would give scale 0 and a division by it, so the scale falls back to 1 and
// the centre is the point itself. The instance then lands at the node's position plus that centre:
// (1, 1, 1) + (3, -2, 7) = (4, -1, 8).
TEST_F(ThreeDsConvertTest, PointsThatAllCoincideKeepTheirSizeAndAreCentred) {
    FixtureMesh dot = Triangle("Dot", {{3, -2, 7}, {3, -2, 7}, {3, -2, 7}});
    FixtureNode node = ObjectNode("Dot", 1);
    node.position = {1, 1, 1};
    ASSERT_TRUE(Convert({{}, {dot}, {node}}));
    const Mesh& mesh = MeshNamed("Dot");
    EXPECT_EQ(mesh.scale, 1.0f);
    ExpectNear(mesh.centre, {3, -2, 7});
    for (const Vertex& vertex : mesh.vertices) {
        ExpectNear(vertex.position, {0, 0, 0});
        // The face has no area, so its normal has zero length; normalising that blindly would give
        // NaN.
        for (float n : vertex.normal)
            EXPECT_TRUE(std::isfinite(n));
    }
    const Instance* instance = sink_.FindInstance("Dot");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->scale, 1.0f);
    ExpectNear(instance->position, {4, -1, 8});
}

// With no points there is no box, so the mesh keeps scale 1 and centre 0. Only the pivot then
// shifts the instance, scaled by the node: 10 + 2 * (0 - 1) = 8, and likewise 6 and 4.
TEST_F(ThreeDsConvertTest, MeshWithoutPointsIsPlacedByItsPivot) {
    FixtureMesh empty;
    empty.name = "Empty";
    FixtureNode node = ObjectNode("Empty", 1);
    node.pivot = {1, 2, 3};
    node.position = {10, 10, 10};
    node.scale = {2, 2, 2};
    ASSERT_TRUE(Convert({{}, {empty}, {node}}));
    const Mesh& mesh = MeshNamed("Empty");
    EXPECT_TRUE(mesh.vertices.empty());
    EXPECT_EQ(mesh.scale, 1.0f);
    ExpectNear(mesh.centre, {0, 0, 0});
    const Instance* instance = sink_.FindInstance("Empty");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->scale, 2.0f);
    ExpectNear(instance->position, {8, 6, 4});
}

// "Default" and "Missing" match no material of the file: their faces get index 0 and add nothing
// to the list. "Wood" is the first one found and also takes 0, then "Stone" takes 1 and "default"
// 2. Names are compared with regard to case; otherwise the very first face would have put
// lower.bmp at index 0.
TEST_F(ThreeDsConvertTest, MaterialsAreListedInOrderOfFirstUseWithDefaultSharingIndexZero) {
    FixtureMesh mesh;
    mesh.name = "Walls";
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh.faces = {{0, 1, 2, "Default"}, {0, 1, 2, "Wood"},    {0, 1, 2, "Default"},
                  {0, 1, 2, "Stone"},   {0, 1, 2, "Missing"}, {0, 1, 2, "default"},
                  {0, 1, 2, "Wood"}};
    FixtureFile file;
    file.materials = {{"Wood", "wood.bmp", "woodmask.bmp", ""},
                      {"Stone", "stone.bmp", "", "stonebump.bmp"},
                      {"default", "lower.bmp", "", ""}};
    file.meshes = {mesh};
    ASSERT_TRUE(Convert(file));
    const Mesh& walls = MeshNamed("Walls");
    std::vector<uint32_t> indices;
    for (const Face& face : walls.faces)
        indices.push_back(face.material);
    EXPECT_EQ(indices, (std::vector<uint32_t>{0, 0, 0, 1, 0, 2, 0}));
    EXPECT_EQ(walls.materials, (std::vector<Material>{{"wood.bmp", "woodmask.bmp", ""},
                                                      {"stone.bmp", "", "stonebump.bmp"},
                                                      {"lower.bmp", "", ""}}));
}

// The point list decides the number of vertices. Points beyond the texel list keep (0, 0), and the
// fourth texel of "More", having no point, is dropped rather than adding a vertex.
TEST_F(ThreeDsConvertTest, TexelsGoToThePointsOfTheSameIndex) {
    FixtureMesh fewer = Triangle("Fewer", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    fewer.texels = {{0.25f, 0.75f}};
    FixtureMesh more = Triangle("More", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    more.texels = {{0, 0}, {1, 0}, {0, 1}, {9, 9}};
    ASSERT_TRUE(Convert({{}, {fewer, more}, {}}));
    const Mesh& first = MeshNamed("Fewer");
    EXPECT_EQ(first.vertices[0].uv, (Vector2{0.25f, 0.75f}));
    EXPECT_EQ(first.vertices[1].uv, (Vector2{0, 0}));
    EXPECT_EQ(first.vertices[2].uv, (Vector2{0, 0}));
    const Mesh& second = MeshNamed("More");
    EXPECT_EQ(second.vertices.size(), 3u);
    EXPECT_EQ(second.vertices[2].uv, (Vector2{0, 1}));
}

TEST_F(ThreeDsConvertTest, NormalsComeFromTheFacesAndTheLastFaceWins) {
    // Two unsmoothed faces share points 0 and 1: one in the xy plane facing +z, one in the xz
    // plane facing +y (lib3ds's winding). Point 4 belongs to no face.
    FixtureMesh mesh;
    mesh.name = "Fold";
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {5, 5, 5}};
    // Points 0 and 1 take the normal of the second face because it comes later; swapping the two
    // faces would turn the expected values for them to +z.
    mesh.faces = {{0, 1, 2, "", 0}, {0, 3, 1, "", 0}};
    ASSERT_TRUE(Convert({{}, {mesh}, {}}));
    const Mesh& fold = MeshNamed("Fold");
    ExpectNear(fold.vertices[2].normal, {0, 0, 1});
    ExpectNear(fold.vertices[0].normal, {0, 1, 0});
    ExpectNear(fold.vertices[1].normal, {0, 1, 0});
    ExpectNear(fold.vertices[3].normal, {0, 1, 0});
    // A point without a face still gets a unit normal, +z, instead of a zero vector.
    ExpectNear(fold.vertices[4].normal, {0, 0, 1});
}

// Both faces carry smoothing value 1, so at a shared point their normals are combined: (0, 0, 1) +
// (0, 1, 0), brought back to length 1, is (0, 0.707, 0.707).
TEST_F(ThreeDsConvertTest, SmoothedFacesShareAveragedNormals) {
    FixtureMesh mesh;
    mesh.name = "Fold";
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    mesh.faces = {{0, 1, 2, "", 1}, {0, 3, 1, "", 1}};
    ASSERT_TRUE(Convert({{}, {mesh}, {}}));
    const float half = std::sqrt(0.5f);
    ExpectNear(MeshNamed("Fold").vertices[0].normal, {0, half, half});
}

// A sphere's pole: more faces with distinct normals meet at one point than lib3ds's own
// normals can take (they overrun a table of 128 and stop the process).
TEST_F(ThreeDsConvertTest, ManyFacesMeetingAtOnePointGetTheirAverageNormal) {
    constexpr int kSegments = 200;
    FixtureMesh mesh;
    mesh.name = "Pole";
    mesh.points = {{0, 0, 1}};
    for (int i = 0; i < kSegments; ++i) {
        double angle = 2.0 * std::numbers::pi * i / kSegments;
        mesh.points.push_back(
            {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)), 0.0f});
    }
    // The remainder closes the ring: the last face, i = 199, names points 0, 200 and 1. Without it
    // the index would run to 201, one past the last point.
    for (int i = 0; i < kSegments; ++i)
        mesh.faces.push_back({0, static_cast<uint16_t>(i + 1),
                              static_cast<uint16_t>((i + 1) % kSegments + 1), "", 1});
    ASSERT_TRUE(Convert({{}, {mesh}, {}}));
    EXPECT_TRUE(sink_.lines.empty());
    Vector3 normal = MeshNamed("Pole").vertices[0].normal;
    // Around the full ring the sideways parts of the normals cancel, which leaves only z. The sum
    // of 200 rounded normals needs the wider tolerance, and the sign of z is left open because it
    // depends on the winding.
    EXPECT_NEAR(normal[0], 0.0f, 1e-4f);
    EXPECT_NEAR(normal[1], 0.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(normal[2]), 1.0f, 1e-4f);
}

TEST_F(ThreeDsConvertTest, ConvertedMeshCarriesTheImportConstants) {
    ASSERT_TRUE(Convert(SampleFixture()));
    for (const auto& mesh : sink_.meshes) {
        SCOPED_TRACE(mesh->name);
        EXPECT_EQ(mesh->colour, (std::array<uint8_t, 3>{100, 100, 100}));
        EXPECT_EQ(mesh->geometryType, 2);
        EXPECT_EQ(mesh->dirRef, -1);
        EXPECT_TRUE(mesh->keptGeometry.empty() && mesh->keptMapping.empty());
        EXPECT_EQ(mesh->materialTail, (std::array<uint32_t, 5>{}));
        EXPECT_EQ(mesh->geometryVector, (Vector3{}));
        EXPECT_FALSE(mesh->values);
        for (const Face& face : mesh->faces)
            EXPECT_EQ(face.flags, 4u);
    }
}

// Of the five nodes only two reach the sink. The dummy, the child of node 1 and the camera node
// are passed over, although the last two name an existing mesh. "Nothing" names no mesh but is
// still offered, since refusing it is the sink's decision.
TEST_F(ThreeDsConvertTest, MeshesComeFirstThenTheInstancesOfTopLevelObjectNodes) {
    FixtureFile file;
    file.meshes = {Triangle("Crate", {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}),
                   Triangle("Lamp", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})};
    FixtureNode crate = ObjectNode("Crate", 1);
    crate.instance = "Crate01";
    FixtureNode dummy = ObjectNode("$$$DUMMY", 2);
    FixtureNode child = ObjectNode("Lamp", 3);
    child.parent = 1;
    FixtureNode camera = ObjectNode("Lamp", 4);
    camera.kind = FixtureNode::Kind::Camera;
    FixtureNode stray = ObjectNode("Nothing", 5);
    file.nodes = {crate, dummy, child, camera, stray};

    std::vector<std::string> events;
    ThreeDsSink inner = sink_.Sink();
    ThreeDsSink sink;
    // The wrapper logs the call and then forwards it, so that the order across meshes and
    // instances is seen. The name has to be read before the move, which empties the pointer.
    sink.addMesh = [&](std::unique_ptr<Mesh> mesh, const std::string& path) {
        events.push_back("mesh " + mesh->name);
        EXPECT_EQ(path, path_);
        inner.addMesh(std::move(mesh), path);
    };
    sink.addInstance = [&](std::unique_ptr<Instance> instance, const std::string& meshName,
                           const std::string& path) {
        events.push_back("instance " + instance->name + " of " + meshName);
        // The result must be passed on: it tells the conversion whether the instance was accepted.
        return inner.addInstance(std::move(instance), meshName, path);
    };
    sink.report = inner.report;
    path_ = dir_.File("model.3ds");
    ASSERT_TRUE(WriteThreeDsFile(file, path_));
    ASSERT_TRUE(Convert3dsFile(path_, sink));

    // lib3ds keeps meshes and sibling nodes sorted by name; the child node is not visited.
    EXPECT_EQ(events,
              (std::vector<std::string>{"mesh Crate", "mesh Lamp", "instance Crate01 of Crate",
                                        "instance Nothing of Nothing"}));
    EXPECT_EQ(sink_.rejected, (std::vector<std::string>{"Nothing"}));
    EXPECT_TRUE(sink_.lines.empty());
}

TEST_F(ThreeDsConvertTest, InstanceIsPlacedByTheNodesTransformAndTheMeshsNormalisation) {
    // A box from (0, 0, 0) to (4, 2, 1): scale 2, box centre (2, 1, 0.5).
    FixtureMesh box = Triangle("Box", {{0, 0, 0}, {4, 2, 1}, {4, 0, 0}});
    FixtureNode node = ObjectNode("Box", 1);
    node.pivot = {1, 0, 0};
    node.position = {10, 20, 30};
    node.rotation = {{{0, 0, 1}, 0.5f}};
    node.scale = {3, 5, 7};
    ASSERT_TRUE(Convert({{}, {box}, {node}}));
    const Instance* instance = sink_.FindInstance("Box");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->mesh, sink_.FindMesh("Box"));
    // Only the x part of the node's scale counts.
    EXPECT_FLOAT_EQ(instance->scale, 6.0f);
    // lib3ds turns a key's angle into the quaternion of the opposite turn: -0.5 about z.
    ExpectNear(instance->rotation, {0, 0, -0.5f});
    // p + k.x R (C - pivot), with C - pivot = (1, 1, 0.5).
    float c = std::cos(-0.5f), s = std::sin(-0.5f);
    // With c = 0.878 and s = -0.479 this is about (14.07, 21.19, 31.5). The factor 3 is the node's
    // own x scale, not the instance's 6, because C - pivot is measured in the mesh's units before
    // normalisation.
    ExpectNear(instance->position, {10 + 3 * (c * 1 - s * 1), 20 + 3 * (s * 1 + c * 1), 31.5f},
               1e-4f);
}

// The sink receives the instance as a unique_ptr and may destroy it on refusal, so the conversion
// must not use it after the call. A refusal does not make the conversion fail.
TEST_F(ThreeDsConvertTest, RejectedInstanceIsNotTouchedAfterwards) {
    FixtureFile file;
    file.nodes = {ObjectNode("Ghost", 1)};
    ASSERT_TRUE(Convert(file));
    EXPECT_EQ(sink_.rejected, (std::vector<std::string>{"Ghost"}));
    EXPECT_TRUE(sink_.instances.empty());
}

TEST_F(ThreeDsConvertTest, FacesNamingMissingPointsAreLeftOutWithAWarning) {
    FixtureMesh mesh;
    mesh.name = "Torn";
    mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // lib3ds itself reads the points such faces name while loading; indices just past the
    // list keep those reads inside memory it owns, so that the load survives to show the
    // conversion's part (far larger ones may end the child, and the file, instead).
    mesh.faces = {{0, 1, 2, "", 1}, {0, 1, 4, "", 1}, {2, 1, 0, "", 1}, {3, 0, 1, "", 1}};
    ASSERT_TRUE(Convert({{}, {mesh}, {}}));
    const Mesh& torn = MeshNamed("Torn");
    // Only points 0 to 2 exist, so the faces naming 4 and 3 go. The other two keep their order,
    // which moves {2, 1, 0} from place 2 to place 1. One line reports both dropped faces together.
    ASSERT_EQ(torn.faces.size(), 2u);
    EXPECT_EQ(torn.faces[1], (Face{2, 1, 0, 0, 4}));
    for (const Vertex& vertex : torn.vertices)
        for (float n : vertex.normal)
            EXPECT_TRUE(std::isfinite(n));
    EXPECT_EQ(sink_.lines,
              (std::vector<std::string>{
                  "      WARNING: mesh Torn in file \"" + path_ +
                  "\" has 2 faces naming points it does not have. (skipping them)\n"}));
}

TEST_F(ThreeDsConvertTest, PathIsFoundWithoutRegardToCase) {
    // Written directly, because Convert would use the same spelling for writing and reading.
    ASSERT_TRUE(WriteThreeDsFile(SampleFixture(), dir_.File("MODEL.3DS")));
    EXPECT_TRUE(Convert3dsFile(dir_.File("model.3ds"), sink_.Sink()));
    EXPECT_EQ(sink_.meshes.size(), 2u);
}

// Quaternions are listed as x, y, z, w, and angles in radians about x, y and z.
struct EulerCase {
    const char* name;
    std::array<float, 4> quaternion;
    Vector3 angles;
    // At the poles the sine of the y angle is 1 less a few float roundings of the quaternion,
    // and the arc sine is steep there.
    float tolerance = 1e-5f;
};

// At a pole, x and z turn about the same axis, so only their combination is determined. The
// convention checked here puts it all into z and leaves x at 0: 30 degrees about x, then 90 about
// y, reads back as z = -pi / 6. Quaternions of other lengths must give the same angles as unit
// ones, and the zero quaternion gives zeros, not NaN.
TEST(EulerFromQuat, AnglesOfKnownRotations) {
    const float pi = std::numbers::pi_v<float>;
    // A quaternion holds the sine and cosine of half the turn, so 90 degrees needs those of 45 and
    // 30 degrees those of 15.
    const float s45 = std::sin(pi / 4), c45 = std::cos(pi / 4);
    const float s15 = std::sin(pi / 12), c15 = std::cos(pi / 12);
    const EulerCase cases[] = {
        {"identity", {0, 0, 0, 1}, {0, 0, 0}},
        {"90 degrees about y (pole)", {0, s45, 0, c45}, {0, pi / 2, 0}, 1e-3f},
        {"-90 degrees about y (pole)", {0, -s45, 0, c45}, {0, -pi / 2, 0}, 1e-3f},
        {"90 degrees about y, not normalised", {0, 1, 0, 1}, {0, pi / 2, 0}},
        {"30 degrees about x", {s15, 0, 0, c15}, {pi / 6, 0, 0}},
        {"90 degrees about z", {0, 0, s45, c45}, {0, 0, pi / 2}},
        {"30 about x, then 90 about y (pole)",
         {s15 * c45, c15 * s45, -s15 * s45, c15 * c45},
         {0, pi / 2, -pi / 6},
         1e-3f},
        {"not normalised", {0, 0, 2 * s45, 2 * c45}, {0, 0, pi / 2}},
        {"zero", {0, 0, 0, 0}, {0, 0, 0}},
    };
    for (const EulerCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(EulerFromQuat(c.quaternion), c.angles, c.tolerance);
    }
}

// Models written out of a level carry the quaternion of each instance's angles; reading them in
// again must give the angles back.
TEST(QuatFromEuler, EulerFromQuatGivesTheAnglesBack) {
    const float pi = std::numbers::pi_v<float>;
    // The y angles stay strictly between -pi / 2 and pi / 2, and x and z between -pi and pi.
    // Outside those ranges another triple describes the same rotation, and the angles could not be
    // expected back unchanged. The last case, y = -1.5, comes close to the pole at -1.571.
    const Vector3 cases[] = {
        {0, 0, 0},           {pi / 6, 0, 0},       {0, pi / 3, 0},     {0, 0, -pi / 2},
        {0.3f, -0.7f, 2.5f}, {-2.9f, 1.2f, -3.0f}, {3.1f, 0.1f, 0.2f}, {1.0f, -1.5f, 0.5f},
    };
    for (const Vector3& angles : cases) {
        SCOPED_TRACE(testing::Message() << angles[0] << ", " << angles[1] << ", " << angles[2]);
        std::array<float, 4> q = QuatFromEuler(angles);
        EXPECT_NEAR(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3], 1.0f, 1e-6f);
        ExpectNear(EulerFromQuat(q), angles, 1e-4f);
    }
}

} // namespace
} // namespace ardunel::test
