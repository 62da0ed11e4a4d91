/*
 * Tests CheckLevelBeforeSave, which returns a list of problem texts for a scene and a geometry
 * file path; an empty list means the level can be saved. The tests start from the fixture level,
 * reach into it by name with MeshNamed and InstanceNamed, change something and compare the result.
 * Most problems lie in the scene's own names and numbers or in the path. The last two tests
 * provoke problems that show only when the geometry file is built and read back. The expected
 * counts rest on the fixture holding three meshes and four instances.
 */
#include "formats/container/level_check.h"
#include "scene_fixtures.h"

#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace ardunel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
const std::string kGrfPath = "/levels/level.grf";

// Returns the first mesh with that name. A missing name throws, so the test fails there instead of
// going on with a null mesh. The lookup goes by the current name: once a test has renamed "Sky",
// asking for "Sky" again throws.
Mesh& MeshNamed(Scene& scene, const std::string& name) {
    for (auto& mesh : scene.meshes) {
        if (mesh->name == name)
            return *mesh;
    }
    throw std::runtime_error("no mesh " + name);
}

// Searches instance names, which are separate from mesh names: the fixture has both a mesh and an
// instance called "Sky", and renaming one leaves the other findable.
Instance& InstanceNamed(Scene& scene, const std::string& name) {
    for (auto& instance : scene.instances) {
        if (instance->name == name)
            return *instance;
    }
    throw std::runtime_error("no instance " + name);
}

// Appends to the mesh's existing root value, so mesh.values must not be null. The new value goes
// last, which leaves earlier indexes such as children[0] as they were.
void AddFloat(Mesh& mesh, const std::string& name, float number) {
    auto value = MakeValue(ValueType::Float, name);
    value->SetFloat(number);
    mesh.values->children.push_back(std::move(value));
}

TEST(LevelCheck, AcceptsALevelWhoseNamesAreAsLongAsTheyMayBe) {
    Scene scene = test::MakeLevel();
    // The limit itself must pass: 255 bytes here, against the 256 that the next test expects to be
    // refused.
    const std::string longest(kMaxLevelNameLength, 'n');
    MeshNamed(scene, "Sky").name = longest;
    InstanceNamed(scene, "Sky").name = longest;
    MeshNamed(scene, "Tree").materials[0].texture = longest;
    // Value names are zero-terminated texts of the value table, with no limit of their own.
    MeshNamed(scene, "Rock").values->children[0]->name = std::string(300, 'v');
    // Negative zero is finite, so it must get past the check that refuses NaN and infinity.
    AddFloat(MeshNamed(scene, "Rock"), "Speed", -0.0f);
    EXPECT_EQ(CheckLevelBeforeSave(scene, kGrfPath), std::vector<std::string>{});
    // C3 A9 is UTF-8 for U+00E9, which Windows-1252 has, so this path can be stored although it is
    // not plain ASCII.
    EXPECT_EQ(CheckLevelBeforeSave(scene, "/levels/caf\xC3\xA9/level.grf"),
              std::vector<std::string>{});
}

TEST(LevelCheck, NamesWhatALevelCannotHold) {
    const std::string tooLong(kMaxLevelNameLength + 1, 'n');
    // Messages show the first 40 characters of a long name and then dots, while the length they
    // quote, 256, is that of the whole name.
    const std::string shown = "\"" + std::string(40, 'n') + "...\"";
    // One way to spoil the fixture level and the single message it must give. The two path cases
    // leave the scene alone and change grfPath instead.
    struct Case {
        const char* label;
        std::function<void(Scene&)> spoil;
        std::string grfPath;
        std::string problem;
    };
    // The last case measures the path in its Z: form: 3 bytes for the drive and backslash, 1400
    // for the folder and 10 for the rest make 1413, over the limit of 1343.
    const Case cases[] = {
        {"mesh name", [&](Scene& s) { MeshNamed(s, "Sky").name = tooLong; }, kGrfPath,
         "The mesh name " + shown +
             " is 256 bytes long; a level holds names of at most 255 "
             "bytes"},
        {"instance name, with its class",
         [&](Scene& s) { InstanceNamed(s, "Rock").name = tooLong; }, kGrfPath,
         "The instance name " + shown +
             " (class \"CStatic\") is 256 bytes long; a level holds "
             "names of at most 255 bytes"},
        {"texture name", [&](Scene& s) { MeshNamed(s, "Tree").materials[1].texture = tooLong; },
         kGrfPath,
         "The texture name " + shown +
             " of mesh \"Tree\" is 256 bytes long; a level holds names "
             "of at most 255 bytes"},
        {"bump map name", [&](Scene& s) { MeshNamed(s, "Tree").materials[1].bumpmap = tooLong; },
         kGrfPath,
         "The bump map name " + shown +
             " of mesh \"Tree\" is 256 bytes long; a level holds "
             "names of at most 255 bytes"},
        {"zero byte in a value name in a nested group",
         [&](Scene& s) {
             // The explicit length 3 keeps the zero byte; from the literal alone the string would
             // end after "a". The target is a grandchild of the root value, so a check of the
             // root's direct children would miss it.
             MeshNamed(s, "Tree").values->children[0]->children[0]->name = std::string("a\0b", 3);
         },
         kGrfPath,
         "The value name \"a\\0b\" in the script of mesh \"Tree\" holds a zero byte, which a "
         "level cannot store"},
        {"zero byte in a name",
         [&](Scene& s) { InstanceNamed(s, "Tree02").name = std::string("Tree\0", 5) + "02"; },
         kGrfPath, "The instance name \"Tree\\002\" holds a zero byte, which a level cannot store"},
        {"NaN position", [](Scene& s) { InstanceNamed(s, "Tree02").position[0] = kNaN; }, kGrfPath,
         "The position of instance \"Tree02\" is not finite (nan, 2, 3)"},
        {"infinite rotation", [](Scene& s) { InstanceNamed(s, "Sky").rotation[2] = -kInfinity; },
         kGrfPath, "The rotation of instance \"Sky\" is not finite (0.1, 0.2, -inf)"},
        {"infinite scale", [](Scene& s) { InstanceNamed(s, "Rock").scale = kInfinity; }, kGrfPath,
         "The scale of instance \"Rock\" (class \"CStatic\") is not finite (inf)"},
        {"vertices",
         [](Scene& s) {
             // Two vertices are spoiled in different fields. The message counts vertices and names
             // the first, hence 2 and vertex 4.
             Mesh& tree = MeshNamed(s, "Tree");
             tree.vertices[4].normal[1] = kNaN;
             tree.vertices[7].uv[0] = kInfinity;
         },
         kGrfPath,
         "The mesh \"Tree\" has a position, normal or texture coordinate that is not finite in 2 "
         "of its vertices (the first is vertex 4)"},
        {"geometry vector", [](Scene& s) { MeshNamed(s, "Sky").geometryVector[0] = kNaN; },
         kGrfPath, "The geometry vector of mesh \"Sky\" is not finite (nan, -1, 2)"},
        {"float value", [](Scene& s) { AddFloat(MeshNamed(s, "Rock"), "Speed", kNaN); }, kGrfPath,
         "The float value \"Speed\" in the script of mesh \"Rock\" is not finite (nan)"},
        {"path with a character outside the game's code page", [](Scene&) {},
         "/levels/\xE4\xB8\xAD/level.grf",
         "The scene file cannot store the geometry file's path \"Z:\\levels\\\xE4\xB8\xAD\\"
         "level.grf\": it holds the character U+4E2D, which the game's code page "
         "(Windows-1252) does not have"},
        {"path too long", [](Scene&) {}, "/" + std::string(1400, 'd') + "/level.grf",
         "The scene file cannot store the geometry file's path \"Z:\\" + std::string(1400, 'd') +
             "\\level.grf\": it is 1413 bytes long, and a scene file holds at most 1343"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh level, so damage from one cannot show up in the next.
        Scene scene = test::MakeLevel();
        c.spoil(scene);
        // Comparing the whole list also proves that one fault gives one message, with no second
        // one following from it.
        EXPECT_EQ(CheckLevelBeforeSave(scene, c.grfPath), std::vector<std::string>{c.problem});
    }
}

TEST(LevelCheck, ReportsEveryProblemFound) {
    Scene scene = test::MakeLevel();
    // Four instances with a NaN scale and one mesh name of 300 bytes make five problems, so the
    // check must go on after its first find.
    for (auto& instance : scene.instances)
        instance->scale = kNaN;
    MeshNamed(scene, "Sky").name = std::string(300, 's');
    EXPECT_EQ(CheckLevelBeforeSave(scene, kGrfPath).size(), 5u);
}

// The geometry file is built and read back as the save would write it; an instance of a mesh
// that is not in the scene is left out by the writer.
TEST(LevelCheck, ComparesTheGeometryFileReadBack) {
    Scene scene = test::MakeLevel();
    // The mesh is owned here and not added to scene.meshes. It must outlive the check, because the
    // instance is given only a raw pointer to it.
    auto stray = test::MakeMesh("Stray", 2, 1, 0);
    test::AddInstance(scene, "Lost", stray.get());
    EXPECT_EQ(CheckLevelBeforeSave(scene, kGrfPath),
              std::vector<std::string>{"The new geometry file reads back with 3 meshes and 4 "
                                       "instances instead of 3 and 5"});
}

// A group chain of `depth` levels as the mesh's values.
void NestGroups(Mesh& mesh, int depth) {
    // Replaces whatever values the mesh had. The root counts as the first level, so a depth of 3
    // gives the root and two groups below it.
    mesh.values = MakeValue(ValueType::Group, mesh.name);
    Value* innermost = mesh.values.get();
    for (int level = 1; level < depth; ++level) {
        innermost->children.push_back(MakeValue(ValueType::Group, "g"));
        innermost = innermost->children.back().get();
    }
}

// The writer lays out values the reader refuses: the read-back must refuse them too, although
// it keeps no value.
TEST(LevelCheck, RefusesAValueTableThatWouldNotLoad) {
    // The two cases sit on either side of the limit: kMaxValueDepth levels still load, one more
    // does not.
    const struct {
        int depth;
        std::vector<std::string> problems;
    } cases[] = {
        {kMaxValueDepth, {}},
        {kMaxValueDepth + 1,
         {"The new geometry file would not load: the file is damaged: a group is its own member, "
          "or groups nest too deeply"}},
    };
    for (const auto& c : cases) {
        Scene scene = test::MakeLevel();
        NestGroups(MeshNamed(scene, "Rock"), c.depth);
        std::vector<uint8_t> bytes;
        EXPECT_EQ(CheckLevelBeforeSave(scene, kGrfPath, bytes), c.problems) << c.depth;
        // The built file is handed out only when no problem was found, so exactly one of bytes and
        // problems is empty.
        EXPECT_EQ(bytes.empty(), !c.problems.empty()) << c.depth;
    }
}

} // namespace
} // namespace ardunel
