#include "formats/bitmaps/image_decode.h"
#include "formats/textures/level_texture_image.h"
#include "import/assimp_extract.h"
#include "import/assimp_load.h"
#include "import/model_axes.h"
#include "import/three_ds_convert.h"
#include "support/assimp_scene.h"
#include "support/recording_sink.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"

#include <algorithm>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <cmath>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <tuple>

namespace ardunel::test {
namespace {

using Point = std::array<float, 3>;

// The level's frame is +Z up; a +Y-up file holds (x, z, -y) for the level's (x, y, z).
Point YUp(const Point& p) {
    return {p[0], p[2], -p[1]};
}

// One scene in the level's frame: two meshes, three nodes (two placing the same mesh, one
// turned), a textured material and a plain one.
struct TwinScene {
    std::vector<Point> cratePoints{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 1}};
    std::vector<std::array<float, 2>> crateUvs{{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}};
    std::vector<std::array<unsigned, 3>> crateFaces{{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};
    std::vector<Point> slabPoints{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    std::vector<std::array<float, 2>> slabUvs{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    std::vector<std::array<unsigned, 3>> slabFaces{{0, 1, 2}, {0, 2, 3}};
    struct Place {
        const char* instance;
        const char* mesh;
        Point position;
        float angle; // about the level's z
        float scale;
    };
    std::vector<Place> places{{"Crate01", "Crate", {10, 20, 30}, 0.5f, 2},
                              {"Crate02", "Crate", {-5, 0, 1}, 0, 1},
                              {"Slab01", "Slab", {0, 0, -2}, 0, 1}};
};

// The scene as a modeller's +Y-up exporter writes it, in `unit` metres per file unit.
ScenePlan YUpPlan(const TwinScene& twin, float unit = 1.0f) {
    auto scaled = [unit](Point p) {
        for (float& value : p)
            value /= unit;
        return p;
    };
    ScenePlan plan;
    plan.materials = {{"Bark", "maps/bark.bmp", {1, 1, 1}}, {"Plain", "", {0.2f, 0.4f, 0.6f}}};
    SceneMesh crate{"Crate", {}, twin.crateUvs, twin.crateFaces, 0};
    for (const Point& p : twin.cratePoints)
        crate.points.push_back(scaled(YUp(p)));
    SceneMesh slab{"Slab", {}, twin.slabUvs, twin.slabFaces, 1};
    for (const Point& p : twin.slabPoints)
        slab.points.push_back(scaled(YUp(p)));
    plan.meshes = {crate, slab};
    for (const TwinScene::Place& place : twin.places) {
        SceneNode node;
        node.name = place.instance;
        node.meshes = {std::string(place.mesh) == "Crate" ? 0u : 1u};
        node.position = scaled(YUp(place.position));
        node.axis = {0, 1, 0}; // the level's z
        node.angle = place.angle;
        node.scale = {place.scale, place.scale, place.scale};
        plan.nodes.push_back(node);
    }
    return plan;
}

FixtureFile ThreeDsTwin(const TwinScene& twin) {
    FixtureFile file;
    file.materials = {{"Bark", "bark.bmp", "", ""}, {"Plain", "", "", ""}};
    FixtureMesh crate;
    crate.name = "Crate";
    crate.points = twin.cratePoints;
    crate.texels = twin.crateUvs;
    for (const auto& f : twin.crateFaces)
        crate.faces.push_back({static_cast<uint16_t>(f[0]), static_cast<uint16_t>(f[1]),
                               static_cast<uint16_t>(f[2]), "Bark", 0});
    FixtureMesh slab;
    slab.name = "Slab";
    slab.points = twin.slabPoints;
    slab.texels = twin.slabUvs;
    for (const auto& f : twin.slabFaces)
        slab.faces.push_back({static_cast<uint16_t>(f[0]), static_cast<uint16_t>(f[1]),
                              static_cast<uint16_t>(f[2]), "Plain", 0});
    file.meshes = {crate, slab};
    uint16_t id = 1;
    for (const TwinScene::Place& place : twin.places) {
        FixtureNode node;
        node.name = place.mesh;
        node.instance = place.instance;
        node.id = id++;
        node.position = place.position;
        // lib3ds turns a key's angle into the opposite turn.
        node.rotation = {{{0, 0, 1}, -place.angle}};
        node.scale = {place.scale, place.scale, place.scale};
        file.nodes.push_back(node);
    }
    return file;
}

// The same scene written as ASCII FBX: this assimp's binary FBX writer gives files its own
// reader refuses. `zUp` rewrites the header to the axes 3ds Max declares (+Z up, -Y front) and
// the scene is written in those axes, as that modeller would.
bool ExportFbx(const TwinScene& twin, bool zUp, const std::string& path) {
    ScenePlan plan = YUpPlan(twin, 0.01f);
    if (zUp) {
        // Undo the +Y-up turn: the file then holds the level's own axes.
        auto back = [](std::array<float, 3> p) { return Point{p[0], -p[2], p[1]}; };
        for (SceneMesh& mesh : plan.meshes)
            for (auto& p : mesh.points)
                p = back(p);
        for (SceneNode& node : plan.nodes) {
            node.position = back(node.position);
            node.axis = {0, 0, 1};
        }
    }
    if (!ExportScene(plan, "fbxa", path))
        return false;
    if (!zUp)
        return true;
    std::string text = ReadFileText(path);
    for (auto [from, to] : {std::pair{"\"UpAxis\", \"int\", \"Integer\", \"\", 1",
                                      "\"UpAxis\", \"int\", \"Integer\", \"\", 2"},
                            {"\"FrontAxis\", \"int\", \"Integer\", \"\", 2",
                             "\"FrontAxis\", \"int\", \"Integer\", \"\", 1"},
                            {"\"FrontAxisSign\", \"int\", \"Integer\", \"\", 1",
                             "\"FrontAxisSign\", \"int\", \"Integer\", \"\", -1"}}) {
        size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, std::string(from).size(), to);
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

using Corner = std::array<float, 5>; // position and uv
using Triangle = std::array<Corner, 3>;

// A mesh's triangles with their corners turned to start at the least, in sorted order: the same
// geometry whatever order a format keeps its points and faces in.
std::vector<Triangle> Triangles(const Mesh& mesh) {
    std::vector<Triangle> triangles;
    for (const Face& face : mesh.faces) {
        Triangle t;
        uint32_t corners[3] = {face.a, face.b, face.c};
        for (int i = 0; i < 3; ++i) {
            const Vertex& v = mesh.vertices[corners[i]];
            t[i] = {v.position[0], v.position[1], v.position[2], v.uv[0], v.uv[1]};
        }
        std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
        triangles.push_back(t);
    }
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

void ExpectSameTriangles(const std::vector<Triangle>& actual,
                         const std::vector<Triangle>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t t = 0; t < actual.size(); ++t)
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(actual[t][c][k], expected[t][c][k], 1e-4f) << "triangle " << t;
}

// The same check where rounding may order equal triangles differently: each expected triangle
// must have its own actual one within `tolerance` on every number.
void ExpectSameTrianglesInAnyOrder(std::vector<Triangle> actual,
                                   const std::vector<Triangle>& expected, float tolerance) {
    ASSERT_EQ(actual.size(), expected.size());
    auto near = [tolerance](const Triangle& a, const Triangle& b) {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 5; ++k)
                if (!(std::fabs(a[c][k] - b[c][k]) <= tolerance))
                    return false;
        return true;
    };
    for (size_t t = 0; t < expected.size(); ++t) {
        auto found = std::find_if(actual.begin(), actual.end(), [&](const Triangle& candidate) {
            return near(candidate, expected[t]);
        });
        EXPECT_NE(found, actual.end()) << "triangle " << t;
        if (found != actual.end())
            actual.erase(found);
    }
}

void ExpectNear3(const Vector3& actual, const Vector3& expected, float tolerance) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "axis " << i;
}

// Every triangle of every instance where it stands in the level, with its uvs.
std::vector<Triangle> WorldTriangles(const RecordingSink& sink) {
    std::vector<Triangle> all;
    for (const auto& instance : sink.instances) {
        float c = std::cos(instance->rotation[2]), s = std::sin(instance->rotation[2]);
        for (Triangle t : Triangles(*instance->mesh)) {
            for (Corner& corner : t) {
                float x = corner[0] * instance->scale, y = corner[1] * instance->scale;
                corner[0] = instance->position[0] + c * x - s * y;
                corner[1] = instance->position[1] + s * x + c * y;
                corner[2] = instance->position[2] + corner[2] * instance->scale;
            }
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            all.push_back(t);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

struct TwinCase {
    const char* name;
    std::function<bool(const TwinScene&, const std::string&)> write;
    // FBX geometry carries no name of its own: assimp names each mesh after its first model.
    bool meshesNamedByNodes = false;
};

std::vector<TwinCase> TwinCases() {
    auto exported = [](const char* format) {
        return [format](const TwinScene& twin, const std::string& path) {
            return ExportScene(YUpPlan(twin), format, path);
        };
    };
    return {
        {"glb", exported("glb2")},
        {"gltf", exported("gltf2")},
        {"dae", exported("collada")},
        {"fbx",
         [](const TwinScene& twin, const std::string& path) {
             return ExportFbx(twin, false, path);
         },
         true},
        {"fbx",
         [](const TwinScene& twin, const std::string& path) { return ExportFbx(twin, true, path); },
         true},
    };
}

std::string MeshName(const TwinCase& c, const std::string& name) {
    if (!c.meshesNamedByNodes)
        return name;
    return name + "01";
}

class AssimpTwins : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteThreeDsFile(ThreeDsTwin(twin_), dir_.File("twin.3ds")));
        ASSERT_TRUE(Convert3dsFile(dir_.File("twin.3ds"), threeDs_.Sink()));
    }

    TempDir dir_;
    TwinScene twin_;
    RecordingSink threeDs_;
};

TEST_F(AssimpTwins, EachFormatImportsAsItsThreeDsTwin) {
    int number = 0;
    for (const TwinCase& c : TwinCases()) {
        SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(++number));
        std::string path = dir_.File("twin" + std::to_string(number) + "." + c.name);
        ASSERT_TRUE(c.write(twin_, path));
        RecordingSink sink;
        ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
        EXPECT_TRUE(sink.lines.empty());
        ASSERT_EQ(sink.meshes.size(), threeDs_.meshes.size());
        for (const auto& expected : threeDs_.meshes) {
            SCOPED_TRACE(expected->name);
            const Mesh* mesh = sink.FindMesh(MeshName(c, expected->name));
            ASSERT_NE(mesh, nullptr);
            EXPECT_EQ(mesh->materials, expected->materials);
            EXPECT_NEAR(mesh->scale, expected->scale, 1e-4f);
            ExpectNear3(mesh->centre, expected->centre, 1e-4f);
            ExpectSameTriangles(Triangles(*mesh), Triangles(*expected));
        }
        ASSERT_EQ(sink.instances.size(), threeDs_.instances.size());
        for (const auto& expected : threeDs_.instances) {
            SCOPED_TRACE(expected->name);
            const Instance* instance = sink.FindInstance(expected->name);
            ASSERT_NE(instance, nullptr);
            EXPECT_EQ(instance->mesh->name, MeshName(c, expected->mesh->name));
            ExpectNear3(instance->position, expected->position, 1e-3f);
            ExpectNear3(instance->rotation, expected->rotation, 1e-4f);
            EXPECT_NEAR(instance->scale, expected->scale, 1e-4f);
        }
        // The plain material's colour; 3DS files give every mesh the same grey.
        EXPECT_EQ(sink.FindMesh(MeshName(c, "Slab"))->colour,
                  (std::array<uint8_t, 3>{51, 102, 153}));
    }
}

TEST_F(AssimpTwins, ObjKeepsNoInstancesButTheSameGeometryWhereItStands) {
    std::string path = dir_.File("twin.obj");
    ASSERT_TRUE(ExportScene(YUpPlan(twin_), "obj", path));
    RecordingSink sink;
    ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
    EXPECT_TRUE(sink.lines.empty());
    // The exporter writes each placement's points where they stand, one object per mesh.
    ASSERT_NE(sink.FindMesh("Crate"), nullptr);
    EXPECT_EQ(sink.FindMesh("Crate")->materials, (std::vector<Material>{{"bark.bmp", "", ""}}));
    ExpectSameTriangles(WorldTriangles(sink), WorldTriangles(threeDs_));
}

// Every triangle of the file as assimp places it in the world (its own pre-transformed form),
// taken to the level's axes: what the level must show.
std::vector<Triangle> PreTransformedTriangles(const std::string& path, bool declaresAxes) {
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(path, aiProcess_Triangulate | aiProcess_PreTransformVertices);
    std::vector<Triangle> all;
    if (scene == nullptr)
        return all;
    const Matrix3 toLevel = LevelAxesFrom(declaresAxes ? AxesFromMetadata(*scene) : DeclaredAxes{});
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            Triangle t;
            for (int c = 0; c < 3; ++c) {
                const unsigned index = mesh.mFaces[f].mIndices[c];
                const aiVector3D& p = mesh.mVertices[index];
                for (int row = 0; row < 3; ++row)
                    t[c][row] =
                        toLevel[row][0] * p.x + toLevel[row][1] * p.y + toLevel[row][2] * p.z;
                t[c][3] = mesh.mTextureCoords[0] != nullptr ? mesh.mTextureCoords[0][index].x : 0;
                t[c][4] = mesh.mTextureCoords[0] != nullptr ? mesh.mTextureCoords[0][index].y : 0;
            }
            std::rotate(t.begin(), std::min_element(t.begin(), t.end()), t.end());
            all.push_back(t);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

// Three placements of one mesh, turned about the level's up axis: one with one scale, which an
// instance holds; one stretched differently along each axis; one under a parent stretched along
// one axis, so that its own turn makes a shear.
std::unique_ptr<aiScene> StretchedScene() {
    ScenePlan plan;
    plan.materials = {{"Plain", "", {1, 1, 1}}};
    plan.meshes = {{"Crate",
                    {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 1}},
                    {{0, 0}, {1, 0}, {0, 1}, {0.5f, 0.5f}},
                    {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}},
                    0}};
    plan.nodes = {{"Whole", {0}, {1, 0, 2}, {0, 1, 0}, 0.3f, {2, 2, 2}},
                  {"Stretched", {0}, {-3, 1, 0}, {0, 1, 0}, 0.7f, {1, 2.5f, 0.4f}},
                  {"Rig", {}, {0, 0, 5}, {0, 1, 0}, 0, {1, 1, 3}},
                  {"Sheared", {0}, {1, 0, 0}, {0, 1, 0}, 0.5f, {1, 1, 1}}};
    std::unique_ptr<aiScene> scene = BuildScene(plan);
    // "Sheared" goes under "Rig".
    aiNode* root = scene->mRootNode;
    aiNode* rig = root->mChildren[2];
    aiNode* sheared = root->mChildren[3];
    root->mNumChildren = 3;
    delete[] rig->mChildren;
    rig->mChildren = new aiNode* [1] { sheared };
    rig->mNumChildren = 1;
    sheared->mParent = rig;
    return scene;
}

TEST(AssimpTransforms, WhatAnInstanceCannotHoldIsBakedIntoItsMesh) {
    TempDir dir;
    for (const auto& [format, file, declaresAxes] :
         {std::tuple{"glb2", "stretched.glb", false}, std::tuple{"fbxa", "stretched.fbx", true}}) {
        SCOPED_TRACE(file);
        const std::string path = dir.File(file);
        std::unique_ptr<aiScene> scene = StretchedScene();
        Assimp::Exporter exporter;
        ASSERT_EQ(exporter.Export(scene.get(), format, path), aiReturn_SUCCESS);
        RecordingSink sink;
        ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
        EXPECT_TRUE(sink.lines.empty());
        const std::vector<Triangle> expected = PreTransformedTriangles(path, declaresAxes);
        // Within 1e-4 of the scene's size (about 10).
        ExpectSameTrianglesInAnyOrder(WorldTriangles(sink), expected, 1e-3f);
        // One mesh as the file holds it for the placement an instance holds, one baked copy for
        // each of the others.
        ASSERT_EQ(sink.meshes.size(), 3u);
        std::set<std::string> placed;
        for (const auto& instance : sink.instances)
            placed.insert(instance->mesh->name);
        EXPECT_EQ(placed.size(), 3u);
    }
}

ChildLimits TestLimits() {
    ChildLimits limits;
    limits.extraAddressSpace = uint64_t{512} << 20;
    limits.cpuSeconds = 2;
    limits.wallMilliseconds = 3000;
    limits.maxOutputBytes = size_t{64} << 20;
    return limits;
}

// One ERROR line naming the file and giving the reader's reason.
bool IsNotLoadedLine(const std::string& line, const std::string& path) {
    const std::string head = "      ERROR: could not load model file \"" + path + "\": ";
    return line.starts_with(head) && line.ends_with(". (skipping)\n") &&
           line.size() > head.size() + 13;
}

TEST_F(AssimpTwins, DamagedFileOfEachFormatCostsOneErrorAndTheNextFileStillLoads) {
    std::string glb = dir_.File("good.glb");
    ASSERT_TRUE(ExportScene(YUpPlan(twin_), "glb2", glb));
    std::vector<uint8_t> half = ReadFileBytes(glb);
    half.resize(half.size() / 2);
    std::string dae = dir_.File("good.dae");
    ASSERT_TRUE(ExportScene(YUpPlan(twin_), "collada", dae));
    std::string daeText = ReadFileText(dae);
    std::string fbx = dir_.File("good.fbx");
    ASSERT_TRUE(ExportFbx(twin_, false, fbx));
    std::string fbxText = ReadFileText(fbx);
    struct Bad {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
    const Bad cases[] = {
        {"bad.glb", half},
        {"bad.gltf", text("{\"asset\": {\"version\": \"2.0\"}, \"nodes\": [")},
        {"bad.obj", text("v 0 0 0\nv 1 0 0\nf 1 2 9\n")},
        {"bad.dae", text(daeText.substr(0, daeText.size() / 2))},
        {"bad.fbx", text(fbxText.substr(0, fbxText.size() / 2))},
        {"empty.glb", {}},
    };
    ChildLimits limits = TestLimits();
    for (const Bad& bad : cases) {
        SCOPED_TRACE(bad.name);
        std::string path = dir_.Write(bad.name, bad.bytes);
        RecordingSink sink;
        EXPECT_FALSE(ConvertAssimpFile(path, sink.Sink(), &limits));
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_TRUE(IsNotLoadedLine(sink.lines[0], path)) << sink.lines[0];
        EXPECT_TRUE(sink.meshes.empty() && sink.instances.empty());
        RecordingSink next;
        EXPECT_TRUE(ConvertAssimpFile(glb, next.Sink(), &limits));
        EXPECT_EQ(next.meshes.size(), 2u);
    }
}

TEST_F(AssimpTwins, ChildThatRunsOutOfTimeOrWritesTooMuchIsContained) {
    // Enough faces that reading them takes longer than the tight limit below.
    ScenePlan plan = YUpPlan(twin_);
    SceneMesh& big = plan.meshes[1];
    for (unsigned i = 0; i < 60000; ++i) {
        float x = static_cast<float>(i);
        big.points.insert(big.points.end(), {{x, 0, 0}, {x, 1, 0}, {x, 0, 1}});
        big.uvs.insert(big.uvs.end(), {{0, 0}, {0, 1}, {1, 0}});
        big.faces.push_back({4 + 3 * i, 5 + 3 * i, 6 + 3 * i});
    }
    std::string path = dir_.File("big.obj");
    ASSERT_TRUE(ExportScene(plan, "obj", path));
    struct Case {
        const char* name;
        std::function<void(ChildLimits&)> tighten;
        ThreeDsLoadError expected;
    };
    const Case cases[] = {
        {"out of time", [](ChildLimits& l) { l.wallMilliseconds = 1; }, ThreeDsLoadError::TimedOut},
        // Time enough that a busy machine does not end the child first.
        {"too much output",
         [](ChildLimits& l) {
             l.maxOutputBytes = 64;
             l.cpuSeconds = 60;
             l.wallMilliseconds = 120000;
         },
         ThreeDsLoadError::TooLarge},
        {"out of memory", [](ChildLimits& l) { l.extraAddressSpace = 1 << 20; },
         ThreeDsLoadError::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildLimits limits = TestLimits();
        c.tighten(limits);
        ThreeDsLoadResult result = LoadAssimpModel(path, &limits);
        EXPECT_FALSE(result.model);
        if (c.expected != ThreeDsLoadError::None) {
            EXPECT_EQ(result.error, c.expected);
        }
        RecordingSink sink;
        EXPECT_FALSE(ConvertAssimpFile(path, sink.Sink(), &limits));
        ASSERT_EQ(sink.lines.size(), 1u);
        EXPECT_TRUE(IsNotLoadedLine(sink.lines[0], path)) << sink.lines[0];
    }
    // Split to what a mesh record holds, each part placed where the whole was.
    RecordingSink sink;
    ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
    size_t faces = 0;
    for (const auto& mesh : sink.meshes) {
        EXPECT_LE(mesh->vertices.size(), 5000u);
        EXPECT_LE(mesh->faces.size(), 5000u);
        faces += mesh->faces.size();
    }
    EXPECT_EQ(faces, 4u + 4u + 2u + 60000u); // two crates baked by the exporter, the slab
    EXPECT_EQ(sink.instances.size(), sink.meshes.size());
}

// A large mesh, as a scan or a sculpt exports one, comes in as pieces the game handles well
// (at most 5000 points and faces each), all placed where the whole was, its points shared
// between the faces of each piece as in the file.
TEST(AssimpLargeMeshes, ComeInAsPiecesThatKeepTheirPointsShared) {
    struct Case {
        unsigned side; // side x side quads
        const char* format;
    } cases[] = {
        {100, "glb2"}, // 20,000 triangles over 10,201 points
        {100, "obj"},  // the same, each corner a point of its own in the file
        {300, "glb2"}, // 180,000 triangles over 90,601 points: past what one record holds
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.side) + " " + c.format);
        SceneMesh grid{"Terrain", {}, {}, {}, 0};
        for (unsigned y = 0; y <= c.side; ++y)
            for (unsigned x = 0; x <= c.side; ++x)
                grid.points.push_back({static_cast<float>(x), static_cast<float>(y),
                                       static_cast<float>((x * y) % 7) * 0.1f});
        for (unsigned y = 0; y < c.side; ++y)
            for (unsigned x = 0; x < c.side; ++x) {
                const unsigned at = y * (c.side + 1) + x;
                grid.faces.push_back({at, at + 1, at + c.side + 2});
                grid.faces.push_back({at, at + c.side + 2, at + c.side + 1});
            }
        ScenePlan plan;
        plan.materials = {{"Ground", "", {1, 1, 1}}};
        plan.meshes = {grid};
        plan.nodes = {{"Terrain", {0}, {5, 6, 7}}};
        const std::string path = dir.File("terrain" + std::to_string(c.side) + "." +
                                          (c.format[0] == 'g' ? "glb" : "obj"));
        ASSERT_TRUE(ExportScene(plan, c.format, path));
        RecordingSink sink;
        ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
        size_t faces = 0;
        size_t points = 0;
        for (const auto& mesh : sink.meshes) {
            EXPECT_LE(mesh->vertices.size(), 5000u) << mesh->name;
            EXPECT_LE(mesh->faces.size(), 5000u) << mesh->name;
            faces += mesh->faces.size();
            points += mesh->vertices.size();
        }
        EXPECT_EQ(faces, grid.faces.size());
        // Shared: far fewer than the three corners of each face, a little more than the grid's
        // points where the pieces meet.
        EXPECT_LT(points, grid.points.size() * 13 / 10);
        // Each piece is an instance of its own mesh, placed (about its own centre) where it lay
        // in the whole.
        EXPECT_EQ(sink.instances.size(), sink.meshes.size());
        std::set<const Mesh*> placed;
        for (const auto& instance : sink.instances)
            placed.insert(instance->mesh);
        EXPECT_EQ(placed.size(), sink.meshes.size());
    }
}

// The image a ".glb" holds reaches the parent as its file's bytes, under a texture name made
// from the model's name and the image, and the material names it.
TEST_F(AssimpTwins, ImageInsideTheFileBecomesANamedTexture) {
    ScenePlan plan = YUpPlan(twin_);
    plan.materials[0].texture = "*0";
    plan.embeddedImage = EncodePng({2, 1, {255, 0, 0, 255, 0, 0, 255, 0}});
    ASSERT_FALSE(plan.embeddedImage.empty());
    std::string path = dir_.File("embedded.glb");
    ASSERT_TRUE(ExportScene(plan, "glb2", path));
    RecordingSink sink;
    ASSERT_TRUE(ConvertAssimpFile(path, sink.Sink()));
    EXPECT_TRUE(sink.lines.empty());
    ASSERT_EQ(sink.images.size(), 1u);
    const std::string name = EmbeddedImageName("embedded", plan.embeddedImage, "png");
    EXPECT_EQ(sink.images[0].name, name);
    EXPECT_EQ(sink.images[0].bytes, plan.embeddedImage);
    ASSERT_NE(sink.FindMesh("Crate"), nullptr);
    EXPECT_EQ(sink.FindMesh("Crate")->materials, (std::vector<Material>{{name, "", ""}}));
    EXPECT_EQ(sink.instances.size(), 3u);
}

// The conversion in this process, on scenes built as a reader might leave them.
struct Extracted {
    std::vector<ThreeDsMesh> meshes;
    std::vector<ThreeDsNode> nodes;
    std::vector<std::string> embedded;
    std::vector<ThreeDsEmbeddedImage> images;
    std::vector<ThreeDsCutName> cutNames;
};

Extracted Extract(const aiScene& scene) {
    Extracted out;
    AssimpPieces pieces;
    pieces.onCutName = [&](ThreeDsCutName&& name) { out.cutNames.push_back(std::move(name)); };
    pieces.onMesh = [&](ThreeDsMesh&& mesh) { out.meshes.push_back(std::move(mesh)); };
    pieces.onNode = [&](ThreeDsNode&& node) { out.nodes.push_back(std::move(node)); };
    pieces.onEmbeddedTexture = [&](const std::string& m) { out.embedded.push_back(m); };
    pieces.onEmbeddedImage = [&](ThreeDsEmbeddedImage&& image) {
        out.images.push_back(std::move(image));
    };
    ExtractAssimpModel(scene, LevelAxesFrom({}), pieces, "model");
    return out;
}

TEST(AssimpExtract, NamesFollowWhatA3dsFileHolds) {
    SceneMesh triangle{"", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}, 0};
    ScenePlan plan;
    plan.materials = {{"DefaultMaterial", "", {1, 1, 1}}};
    std::string longName(80, 'L');
    std::vector<SceneMesh> meshes(6, triangle);
    meshes[1].name = "Rock";
    meshes[2].name = "Rock";
    meshes[4].name = longName;
    meshes[5].name = longName;
    plan.meshes = meshes;
    plan.nodes = {{"Holder", {0}}, {"", {1}}, {"Rock", {2}}, {"Holder", {1, 2}}, {"", {7}}};
    std::unique_ptr<aiScene> scene = BuildScene(plan);
    Extracted out = Extract(*scene);
    std::vector<std::string> meshNames;
    for (const ThreeDsMesh& mesh : out.meshes)
        meshNames.push_back(mesh.name);
    std::string cut = longName.substr(0, 64);
    // A mesh nobody named takes the model file's stem before its made-up name.
    EXPECT_EQ(meshNames, (std::vector<std::string>{"Holder", "Rock", "Rock.1", "model_Mesh4", cut,
                                                   cut.substr(0, 62) + ".1"}));
    std::vector<std::pair<std::string, std::string>> nodes;
    for (const ThreeDsNode& node : out.nodes)
        nodes.emplace_back(node.instanceName, node.name);
    // A node naming a mesh the scene lacks places nothing.
    EXPECT_EQ(nodes, (std::vector<std::pair<std::string, std::string>>{{"Holder", "Holder"},
                                                                       {"Rock", "Rock"},
                                                                       {"Rock.1", "Rock.1"},
                                                                       {"Holder.1", "Rock"},
                                                                       {"Holder.2", "Rock.1"}}));
    // Each name cut to fit is told with the name the level holds.
    EXPECT_EQ(out.cutNames,
              (std::vector<ThreeDsCutName>{{cut, longName}, {cut.substr(0, 62) + ".1", longName}}));
    // assimp's stand-in material is no material, as a 3DS face without one.
    EXPECT_TRUE(out.meshes[0].materials.empty());
}

// Images inside the file: each sent once, however many materials name it, whether named by
// index or by the file name it was stored under, and pixels kept as texels as a PNG of them.
// References the file cannot satisfy and maps other than the texture are told, not sent.
TEST(AssimpExtract, ImagesInsideTheFileAreSentOnceUnderTheirTextureNames) {
    SceneMesh triangle{"", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}, 0};
    ScenePlan plan;
    plan.materials = {{"ByIndex", "*0"},       {"Again", "*0"},   {"ByName", "maps/bark.jpg"},
                      {"Texels", "*2"},        {"Missing", "*7"}, {"Odd", "*1x"},
                      {"Opacity", "plain.bmp"}};
    for (unsigned m = 0; m < plan.materials.size(); ++m) {
        plan.meshes.push_back(triangle);
        plan.meshes.back().name = "M" + std::to_string(m);
        plan.meshes.back().material = m;
        plan.nodes.push_back({"N" + std::to_string(m), {m}});
    }
    plan.embeddedImage = {1, 2, 3, 4, 5};
    std::unique_ptr<aiScene> scene = BuildScene(plan);
    aiString opacity("*0");
    scene->mMaterials[6]->AddProperty(&opacity, AI_MATKEY_TEXTURE_OPACITY(0));

    auto* jpeg = new aiTexture;
    jpeg->mWidth = 4;
    jpeg->pcData = new aiTexel[1];
    std::memcpy(jpeg->pcData, "\xFF\xD8\xFF\xE0", 4);
    std::snprintf(jpeg->achFormatHint, sizeof jpeg->achFormatHint, "JPG");
    jpeg->mFilename = aiString("C:\\textures\\bark.jpg");
    auto* texels = new aiTexture;
    texels->mWidth = 2;
    texels->mHeight = 1;
    texels->pcData = new aiTexel[2]{{10, 20, 30, 255}, {40, 50, 60, 0}}; // b, g, r, a
    aiTexture** textures = new aiTexture* [3] { scene->mTextures[0], jpeg, texels };
    delete[] scene->mTextures;
    scene->mTextures = textures;
    scene->mNumTextures = 3;

    Extracted out = Extract(*scene);
    std::vector<std::string> textureNames;
    for (const ThreeDsMesh& mesh : out.meshes)
        textureNames.push_back(mesh.materials.at(0).texture);
    ASSERT_EQ(out.images.size(), 3u);
    const std::string first = EmbeddedImageName("model", plan.embeddedImage, "png");
    const std::string second = EmbeddedImageName("model", out.images[1].bytes, "jpg");
    const std::string third = EmbeddedImageName("model", out.images[2].bytes, "png");
    EXPECT_EQ(textureNames,
              (std::vector<std::string>{first, first, second, third, "", "", "plain.bmp"}));
    EXPECT_EQ(out.images[0].name, first);
    EXPECT_EQ(out.images[0].bytes, plan.embeddedImage);
    EXPECT_EQ(out.images[1].bytes, (std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0xE0}));
    EXPECT_EQ(DecodeImage(out.images[2].bytes),
              (RgbaImage{2, 1, {30, 20, 10, 255, 60, 50, 40, 0}}));
    EXPECT_EQ(out.embedded, (std::vector<std::string>{"Missing", "Odd", "Opacity"}));
}

// Embedded images are named by their bytes: two files both called "scene.glb" with different
// pictures give two textures, and one picture imported twice is one.
TEST(AssimpExtract, EmbeddedImageNamesComeFromTheImageAndFitTheWire) {
    const std::vector<uint8_t> red = {0x89, 'P', 'N', 'G', 1};
    const std::vector<uint8_t> blue = {0x89, 'P', 'N', 'G', 2};
    const std::string redName = EmbeddedImageName("scene", red, "png");
    EXPECT_TRUE(redName.starts_with("scene-")) << redName;
    EXPECT_TRUE(redName.ends_with(".png")) << redName;
    EXPECT_EQ(redName.size(), std::string("scene-").size() + 12 + 4);
    EXPECT_EQ(EmbeddedImageName("scene", red, "png"), redName);
    EXPECT_NE(EmbeddedImageName("scene", blue, "png"), redName);
    EXPECT_TRUE(EmbeddedImageName("", red, "jpg").starts_with("model-"));
    std::string name = EmbeddedImageName(std::string(100, 'x'), red, "png");
    EXPECT_EQ(name.size(), 64u);
    EXPECT_TRUE(name.ends_with(".png"));
}

TEST(AssimpExtract, MeshesTheWireCannotCarryAndOtherFacesAreLeftOut) {
    ScenePlan plan;
    plan.materials = {{"Stone", "C:\\maps\\stone.bmp", {1, 1, 1}}};
    SceneMesh small{"Small", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}, {0, 1, 70000}}, 0};
    SceneMesh huge{"Huge", {}, {}, {{0, 1, 2}}, 0};
    huge.points.assign(65536, {0, 0, 0});
    // Only a line: no triangle to show, and a material that would name no face.
    SceneMesh bare{"Bare", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}, 0};
    plan.meshes = {small, huge, bare};
    plan.nodes = {{"A", {0}}, {"B", {1}}, {"C", {2}}};
    std::unique_ptr<aiScene> scene = BuildScene(plan);
    // A line among the triangles, and one on its own.
    scene->mMeshes[0]->mFaces[0].mNumIndices = 2;
    scene->mMeshes[2]->mFaces[0].mNumIndices = 2;
    Extracted out = Extract(*scene);
    ASSERT_EQ(out.meshes.size(), 1u);
    ASSERT_EQ(out.nodes.size(), 1u);
    EXPECT_EQ(out.nodes[0].name, "Small");
    // The face naming a point past any record is kept for the parent to count, clamped.
    ASSERT_EQ(out.meshes[0].faces.size(), 1u);
    EXPECT_EQ(out.meshes[0].faces[0].c, 65535u);
    EXPECT_EQ(out.meshes[0].materials, (std::vector<ThreeDsMaterial>{{"stone.bmp", "", ""}}));
}

TEST(LevelAxes, FileAxesBecomeTheLevelsZUpInMetres) {
    using Row = std::array<float, 3>;
    struct Case {
        const char* name;
        DeclaredAxes axes;
        Matrix3 expected;
    };
    const Case cases[] = {
        {"+Y up in metres: (x, y, z) -> (x, -z, y)", {}, {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"+Y up in centimetres",
         {1, 1, 2, 1, 0, 1, 1.0},
         {Row{0.01f, 0, 0}, {0, 0, -0.01f}, {0, 0.01f, 0}}},
        {"+Z up, -Y front: already the level's",
         {2, 1, 1, -1, 0, 1, 100.0},
         {Row{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {"-Y up", {1, -1, 2, -1, 0, 1, 100.0}, {Row{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
        {"+X up, +Z front, -Y right",
         {0, 1, 2, 1, 1, -1, 100.0},
         {Row{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},
        {"left-handed: +Y up, -Z front mirrors",
         {1, 1, 2, -1, 0, 1, 100.0},
         {Row{1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"two directions on one axis count as the default",
         {1, 1, 1, 1, 0, 1, 1.0},
         {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"an axis past z counts as the default",
         {3, 1, 2, 1, 0, 1, 100.0},
         {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"a sign of 0 counts as the default",
         {1, 0, 2, 1, 0, 1, 100.0},
         {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"a unit of 0 counts as the default",
         {2, 1, 1, -1, 0, 1, 0.0},
         {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"an undefined unit counts as the default",
         {1, 1, 2, 1, 0, 1, std::nan("")},
         {Row{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Matrix3 actual = LevelAxesFrom(c.axes);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                EXPECT_FLOAT_EQ(actual[row][column], c.expected[row][column])
                    << row << ", " << column;
    }
}

// Models written out of a level must come back where they were: the way out and the way in
// undo each other.
TEST(ModelAxesFromLevel, IsTheInverseOfTheDefaultWayIn) {
    const struct {
        Point level;
        Point model;
    } cases[] = {
        {{1, 0, 0}, {1, 0, 0}},  // right stays right
        {{0, 0, 1}, {0, 1, 0}},  // level up is the model's +Y up
        {{0, 1, 0}, {0, 0, -1}}, // level back is the model's -Z
        {{2.5f, -3, 7}, {2.5f, 7, 3}},
    };
    auto apply = [](const Matrix3& map, const Point& p) {
        Point out{};
        for (int row = 0; row < 3; ++row)
            out[row] = map[row][0] * p[0] + map[row][1] * p[1] + map[row][2] * p[2];
        return out;
    };
    const Matrix3 out = ModelAxesFromLevel();
    const Matrix3 in = LevelAxesFrom({});
    for (const auto& c : cases) {
        Point model = apply(out, c.level);
        Point level = apply(in, c.model);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(model[axis], c.model[axis]) << axis;
            EXPECT_FLOAT_EQ(level[axis], c.level[axis]) << axis;
        }
    }
}

} // namespace
} // namespace ardunel::test
