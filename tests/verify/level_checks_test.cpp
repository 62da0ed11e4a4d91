/*
 * Builds small scenes in memory, runs the level checks on them and compares the messages, both
 * their wording and their order. CheckInstances collects the meshes that instances use, and
 * CheckMeshes and CheckValues take that collection, so a test either runs the instance check first
 * or fills the set by hand. State() carries findings from one check to the next, which is why
 * tables of cases reset it between rows. Messages gather in one shared list that has to be cleared
 * before the check under test.
 */
#include "formats/textures/pid_directory.h"
#include "formats/textures/texture_id.h"
#include "verify/level_checks.h"
#include "verify/texture_checks.h"
#include "verify_fixtures.h"

#include <functional>
#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::Bool;
using test::Group;
using test::Int;
using test::Str;
using Messages = std::vector<std::string>;

struct LevelChecksTest : testing::Test, test::VerifyFixture {
    // Outlives a single check, so that RunMeshes sees what RunInstances has collected.
    UsedMeshes used;

    // Skipping the first message relies on the check printing its heading even when it finds
    // nothing; with an empty list, begin() + 1 would be invalid.
    Messages RunInstances() {
        messages.clear();
        CheckInstances(State(), used);
        return Messages(messages.begin() + 1, messages.end()); // without the heading
    }
    // Reads the set as it stands: a listed mesh that neither RunInstances nor the test has added
    // to it is reported as unused.
    Messages RunMeshes() {
        messages.clear();
        CheckMeshes(State(), used);
        return Messages(messages.begin() + 1, messages.end());
    }
};

TEST(InstanceBaseName, CutsAHyphenAndTheDigitsAfterIt) {
    struct Case {
        const char* name;
        const char* base;
    };
    // The cut needs a hyphen followed by nothing but digits, or by nothing at all, up to the end.
    // So "a-b-3" loses only its last part, "house-1a" stays whole because of the letter, and "-7"
    // leaves an empty name.
    const Case cases[] = {{"house-12", "house"},
                          {"house12", "house12"},
                          {"house-", "house"},
                          {"a-b-3", "a-b"},
                          {"-7", ""},
                          {"house-1a", "house-1a"},
                          {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(InstanceBaseName(c.name), c.base) << c.name;
}

TEST_F(LevelChecksTest, InstancesAreCheckedForNameAndMesh) {
    Mesh* house = AddMesh("house");
    Mesh* boat = AddMesh("houseboat");
    AddInstance("house-12", house);
    AddInstance("house12", house);
    AddInstance("house-", boat);
    AddInstance("", house);
    AddInstance("Lost", nullptr);
    // "house-" on the mesh houseboat passes, although its base "house" is only the start of that
    // name. "house12" on the mesh house is reported, because without a hyphen the digits belong to
    // the base. The empty name gets its own error and no mismatch message.
    EXPECT_EQ(RunInstances(),
              (Messages{"Instance name house12 does not match its mesh name house\n",
                        "ERROR: Instance has no name\n", "Instance Lost has no mesh\n"}));
    // Three instances use house, yet it appears once, at its first use; the instance without a
    // mesh adds nothing.
    EXPECT_EQ(used.InOrder(), (std::vector<const Mesh*>{house, boat}));
}

TEST_F(LevelChecksTest, MeshesOutsideTheListOrListedTwiceAreReported) {
    Mesh* listed = AddMesh("Rock");
    // From here two unique_ptrs own one mesh, so one of them must let go before the scene is
    // destroyed.
    scene.meshes.push_back(std::unique_ptr<Mesh>(listed)); // the same mesh twice
    auto stray = CreateMesh();
    stray->name = "Stray";
    AddInstance("Rock-1", listed);
    AddInstance("Stray", stray.get());

    EXPECT_EQ(RunInstances(), (Messages{"Mesh Rock has multiple copies in meshes\n",
                                        "Mesh of instance Stray is not in meshes\n"}));
    // The stray mesh is used but not listed, so it is not reported as unused either.
    EXPECT_EQ(RunMeshes(), Messages{});
    // Drops the second owner without deleting the mesh, which would otherwise be deleted twice.
    // The checks above have to stay EXPECT, as a failing ASSERT would return before this line.
    [[maybe_unused]] auto* twice = scene.meshes.back().release();
}

TEST_F(LevelChecksTest, MeshesAreCheckedForUseNamesAndTexturesOfTerrain) {
    Mesh* unused = AddMesh("Unused");
    Mesh* nameless = AddMesh("");
    Mesh* renamed = AddMesh("Tree", Group("Oak"));
    Mesh* bare = AddMesh("Hill", Group("Hill", Str("Class", "CTerrainObj")));
    bare->materials.clear();
    Mesh* patchy = AddMesh("Field", Group("Field", Str("Class", "CTerrainObj")));
    // AddMesh has already given the mesh a textured material. This second one has an opacity map
    // but no texture, and one such material is enough for the warning.
    patchy->materials.push_back(Material{"", "opacity.bmp", ""});
    Mesh* textured = AddMesh("Meadow", Group("Meadow", Str("Class", "CTerrainObj")));
    // Marks each mesh but the first, so the note about use can come from that one alone.
    for (Mesh* mesh : {nameless, renamed, bare, patchy, textured})
        used.Add(mesh);
    (void)unused;
    // The findings follow the order in which the meshes were added; Meadow comes last and is
    // textured, so it adds none.
    EXPECT_EQ(RunMeshes(),
              (Messages{"NOTE: Mesh Unused is not used\n", "ERROR: Mesh has no name\n",
                        "NOTE: By convention, mesh name \"Tree\" should match it's value name "
                        "\"Oak\"\n",
                        "WARNING: CTerrainObj \"Hill\" is missing some textures\n",
                        "WARNING: CTerrainObj \"Field\" is missing some textures\n"}));
}

TEST_F(LevelChecksTest, Type1GeometryMustBeInvisibleUnlessItOccludes) {
    struct Case {
        const char* name;
        // A function, because a unique_ptr could not be moved out of the const table; each row
        // builds its tree when it runs.
        std::function<std::unique_ptr<Value>()> values;
        // Each name becomes one material, so an empty list means a mesh without materials.
        std::vector<const char*> textures;
        int geometryType;
        bool reported;
    };
    auto instance = [] { return Group("x", Str("Class", "CInstance")); };
    // The first row is reported, and the others show what lifts the error: another geometry type,
    // a "$" name, Visible set to false, a CGun with a Mesh value, the class CDoor, or the occluder
    // texture. That texture must be the sole material and have its "maps\" prefix, while its case
    // does not matter.
    const Case cases[] = {
        {"Rock", instance, {"rock.bmp"}, 1, true},
        {"Rock", instance, {"rock.bmp"}, 2, false},
        {"$Rock", instance, {"rock.bmp"}, 1, false},
        {"Rock", instance, {"maps\\SOccludet2.BMP"}, 1, false},
        {"Rock", instance, {"SOccludet2.bmp"}, 1, true}, // the bare name does not count
        {"Rock", instance, {"maps\\SOccludet2.bmp", "maps\\SOccludet2.bmp"}, 1, true},
        {"Rock", instance, {}, 1, true},
        {"Rock",
         [] { return Group("x", Str("Class", "CInstance"), Bool("Visible", false)); },
         {"rock.bmp"},
         1,
         false},
        {"Rock",
         [] { return Group("x", Str("Class", "CInstance"), Bool("Visible", true)); },
         {"rock.bmp"},
         1,
         true},
        {"Rock",
         [] { return Group("x", Str("Class", "CGun"), Int("Mesh", 0)); },
         {"rock.bmp"},
         1,
         false},
        {"Rock", [] { return Group("x", Str("Class", "CGun")); }, {"rock.bmp"}, 1, true},
        {"Rock", [] { return Group("x"); }, {"rock.bmp"}, 1, true},
        {"Rock", [] { return nullptr; }, {"rock.bmp"}, 1, true},
        {"Rock", [] { return Group("x", Str("Class", "CDoor")); }, {"rock.bmp"}, 1, false},
    };
    for (const Case& c : cases) {
        scene.Clear();
        state.reset();
        Mesh* mesh = AddMesh(c.name, c.values());
        // Giving the tree the name of the mesh keeps the note about differing names out of the
        // messages; the row that returns nullptr has no tree to name.
        if (mesh->values)
            mesh->values->name = c.name;
        mesh->geometryType = c.geometryType;
        // Removes the material that AddMesh supplies, so that the row's textures are the only
        // ones.
        mesh->materials.clear();
        for (const char* texture : c.textures)
            mesh->materials.push_back(Material{texture, "", ""});
        // A new set for each row, since scene.Clear() ends the life of the previous mesh and a
        // shared set would still point to it. Adding the mesh keeps the note about unused meshes
        // away.
        UsedMeshes only;
        only.Add(mesh);
        messages.clear();
        CheckMeshes(State(), only);
        Messages expected{"  Verifying meshes...\n"};
        if (c.reported)
            expected.push_back("ERROR: Type1 geometry \"" + std::string(c.name) +
                               "\" can't be visible (make it a '$' object or set \"bool Visible "
                               "= false\")\n");
        EXPECT_EQ(messages, expected) << c.name << " " << c.textures.size() << " textures, "
                                      << (mesh->values ? mesh->values->children.size() : 0);
    }
}

TEST_F(LevelChecksTest, GeometryLimitsAndBadFaces) {
    struct Case {
        size_t vertices;
        size_t faces;
        Face face; // every face is this one
        size_t materials;
        Messages expected;
    };
    // The first three numbers are vertex indices and the fourth is the material index.
    const Face good{0, 1, 2, 0, 0};
    // Bad indices are counted by face: in the last row all three corners lie outside the 2
    // vertices, yet the count is 1. Material index 0 passes even on a mesh without materials,
    // whereas index 1 does not; with 2 materials, 1 is the last valid index.
    const Case cases[] = {
        {5000, 5000, good, 1, {}},
        {5001, 1, good, 1, {"WARNING: 5001 vertices in mesh M\n"}},
        {3, 5001, good, 1, {"WARNING: 5001 vertices in mesh M\n"}},
        {3, 0, good, 1, {"WARNING: 0 vertices in mesh M\n"}},
        {0,
         1,
         good,
         1,
         {"WARNING: 0 vertices in mesh M\n", "ERROR: 1 invalid vertex indices in mesh M\n"}},
        {1,
         2,
         Face{0, 0, 1, 0, 0},
         1,
         {"ERROR: 2 invalid vertex indices in mesh M\n",
          "ERROR: 2 degenerate triangles in mesh M\n"}},
        {3, 1, Face{0, 1, 0xFFFFFFFF, 0, 0}, 1, {"ERROR: 1 invalid vertex indices in mesh M\n"}},
        {3, 1, Face{0, 1, 2, 0, 0}, 0, {}},
        {3, 1, Face{0, 1, 2, 1, 0}, 0, {"ERROR: 1 invalid material indices in mesh M\n"}},
        {3, 1, Face{0, 1, 2, 1, 0}, 2, {}},
        {3, 1, Face{0, 1, 2, 2, 0}, 2, {"ERROR: 1 invalid material indices in mesh M\n"}},
        {3, 1, Face{0, 1, 2, 0xFFFFFFFF, 0}, 2, {"ERROR: 1 invalid material indices in mesh M\n"}},
        {2,
         1,
         Face{2, 2, 2, 3, 0},
         1,
         {"ERROR: 1 invalid vertex indices in mesh M\n",
          "ERROR: 1 degenerate triangles in mesh M\n",
          "ERROR: 1 invalid material indices in mesh M\n"}},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        mesh.name = "M";
        // The vertices are all alike, so a good face passes although its corners coincide: a
        // triangle counts as degenerate when its indices repeat, not its positions.
        mesh.vertices.resize(c.vertices);
        mesh.faces.assign(c.faces, c.face);
        mesh.materials.resize(c.materials);
        messages.clear();
        CheckMeshGeometry(State(), mesh);
        EXPECT_EQ(messages, c.expected) << c.vertices << " vertices, " << c.faces << " faces";
    }
}

TEST_F(LevelChecksTest, ValueFindingsComeReferencesFirstThenClassRulesMeshByMesh) {
    // Head and Tail are left out, so the class rule reports both for each animal. Body is looked
    // up twice, as an instance by the reference check and as a mesh by the class rule, so one bad
    // name gives a warning and an error.
    auto animal = [](const char* name, const char* owner, const char* body) {
        return Group(name, Str("Class", "CAnimal"), Str("Owner", owner), Str("Body", body));
    };
    Mesh* cow = AddMesh("Cow", animal("Cow", "Ghost", "NoBody"));
    Mesh* pig = AddMesh("Pig", animal("Pig", "Phantom", "NoSnout"));
    AddInstance("Cow-1", cow);
    AddInstance("Pig-1", pig);
    std::vector<std::string> named;
    // This function replaces the one in place, so it has to add the text to messages itself. It
    // copies the name at once, while the name is sure to exist.
    State().SetProblemFunction([&](const ProblemInfo& info, const std::string& text) {
        named.emplace_back(info.name);
        messages.push_back(text);
    });
    // Fills the set that CheckValues works from; its own messages are cleared before the
    // comparison.
    CheckInstances(State(), used);
    messages.clear();
    CheckValues(State(), used);
    EXPECT_EQ(messages,
              (Messages{"  Verifying values...\n",
                        "WARNING: Missing instance \"Ghost\", used in \"Cow\", value Owner\n",
                        "WARNING: Missing instance \"NoBody\", used in \"Cow\", value Body\n",
                        "WARNING: Missing instance \"Phantom\", used in \"Pig\", value Owner\n",
                        "WARNING: Missing instance \"NoSnout\", used in \"Pig\", value Body\n",
                        "ERROR: Missing mesh \"NoBody\", used in CAnimal \"Cow\", value Body\n",
                        "ERROR: Value 'Head' must occur at exactly once in CAnimal \"Cow\".\n",
                        "ERROR: Value 'Tail' must occur at exactly once in CAnimal \"Cow\".\n",
                        "ERROR: Missing mesh \"NoSnout\", used in CAnimal \"Pig\", value Body\n",
                        "ERROR: Value 'Head' must occur at exactly once in CAnimal \"Pig\".\n",
                        "ERROR: Value 'Tail' must occur at exactly once in CAnimal \"Pig\".\n",
                        "ERROR: No class CSky found\n", "ERROR: No class TerrainPlacement found\n",
                        "ERROR: No class Player found\n"}));
    // The held findings keep the names they are about, though the checks' strings are gone.
    EXPECT_EQ(named,
              (std::vector<std::string>{"Ghost", "NoBody", "Phantom", "NoSnout", "NoBody", "Head",
                                        "Tail", "NoSnout", "Head", "Tail", "", "", ""}));
    // Three errors for each of the two animals and three for the missing classes make 9; the four
    // warnings do not count.
    EXPECT_EQ(State().ErrorLines(), 9);
}

TEST_F(LevelChecksTest, TextureCheckAgreesWithWhatTheMeshCheckNoted) {
    Mesh* found = AddMesh("Found");
    Mesh* lost = AddMesh("Lost");
    lost->materials = {{"wood.bmp", "", ""}, {"gone.bmp", "", ""}};
    // The diffuse value is part of the texture id. The directory holds wood.bmp for 1.0 only, so
    // the same bitmap is found for the mesh Found and missing for Dim.
    Mesh* dim = AddMesh("Dim", Group("Dim", Int("Diffuse", 0x3F000000))); // 0.5 as bits
    (void)found;
    (void)dim;
    PidDirectory pid;
    PidEntry entry;
    entry.id = MakeTextureId(1.0f, "wood.bmp", "");
    pid.entries.push_back(entry);
    PidDirectory empty;
    const Messages lostGone{"WARNING: PID might be missing texture \"gone.bmp\" in mesh Lost\n",
                            "WARNING: PID might be missing texture \"wood.bmp\" in mesh Dim\n"};
    const Messages allGone{"WARNING: PID might be missing texture \"wood.bmp\" in mesh Found\n",
                           "WARNING: PID might be missing texture \"wood.bmp\" in mesh Lost\n",
                           "WARNING: PID might be missing texture \"gone.bmp\" in mesh Lost\n",
                           "WARNING: PID might be missing texture \"wood.bmp\" in mesh Dim\n"};
    struct Case {
        const char* what;
        bool meshesFirst;
        // The directory the texture check sees, when it differs from the mesh check's.
        const PidDirectory* replaced;
        // Refers to one of the two lists above, which must therefore outlive the table.
        const Messages& expected;
    };
    const Case cases[] = {
        {"texture check alone", false, nullptr, lostGone},
        {"after the mesh check", true, nullptr, lostGone},
        {"after the mesh check, with another directory", true, &empty, allGone},
    };
    for (const Case& c : cases) {
        // Without a new state, what the mesh check noted in one row could reach the next.
        state.reset();
        State().SetPid(&pid);
        if (c.meshesFirst)
            CheckMeshes(State(), used);
        // The swap comes between the two checks, so results noted for the first directory must not
        // be used for the second: wood.bmp is now missing in Found and Lost as well.
        if (c.replaced != nullptr)
            State().SetPid(c.replaced);
        messages.clear();
        CheckPid(State(), *State().Pid());
        Messages textures;
        // Only the lines about missing textures are compared, so other output of CheckPid does not
        // affect the result.
        for (const std::string& message : messages) {
            if (message.find("missing texture") != std::string::npos)
                textures.push_back(message);
        }
        EXPECT_EQ(textures, c.expected) << c.what;
    }
}

} // namespace
} // namespace ardunel
