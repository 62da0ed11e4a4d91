#include "actions/context.h"
#include "import/tpm_reader.h"
#include "support/temp_dir.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// Geometry of four faces over four positions; every face uses texture coordinate and normal 1.
const std::string kGeometry = "[geometry]\n"
                              "v = 0, 0, 0\n"
                              "v = 1, 0, 0\n"
                              "v = 0, 1, 0\n"
                              "v = 0, 0, 1\n"
                              "t = 0.5, 0.25\n"
                              "n = 0, 0, 1\n"
                              "f = 1, 2, 3, 1, 1, 1, 1, 1, 1, 1\n"
                              "f = 1, 2, 4, 1, 1, 1, 1, 1, 1, 2\n"
                              "f = 1, 3, 4, 1, 1, 1, 1, 1, 1, 3\n"
                              "f = 2, 3, 4, 1, 1, 1, 1, 1, 1, 4\n";

class TpmReaderTest : public ::testing::Test {
protected:
    // Declared before ctx, which is built from it: members are constructed in this order and
    // destroyed in reverse.
    ScriptedUserInterface ui;
    AppContext ctx{ui};

    // Logged() reads the text of the log window, so the window is opened before a test reads
    // anything.
    void SetUp() override { ctx.log.SetWindowOpen(true); }

    std::unique_ptr<Scene> Read(const std::string& text) {
        auto scene = ReadTpmText(ctx.report, text, "model.tpm");
        // A fatal ASSERT cannot be used in a function that returns a value, so this records the
        // failure and the caller still gets the null.
        EXPECT_NE(scene, nullptr);
        return scene;
    }
    std::string Logged() const { return ui.WindowTextPlain(); }
};

// After the name, an object line gives its kind, an object number, three numbers, position,
// rotation in degrees, scale, two more numbers, and for a mesh the face range and colour. A mesh
// line both creates the mesh and places it once. "Self" is the third object and names number 3,
// itself, so it adds no instance and logs nothing.
TEST_F(TpmReaderTest, MeshLinePlacesItsOwnMeshAndInstancesPlaceItAgain) {
    auto scene =
        Read(kGeometry + "[objects]\n"
                         "o = \"Box\", mesh, 0, 0,0,0, 1,2,3, 0,90,0, 2, 1,1, 1,4, 255,300,7\n"
                         "o = \"Box2\", instance, 1, 0,0,0, 4,5,6, 0,0,0, 0.5, 1,1\n"
                         "o = \"Self\", instance, 3, 0,0,0, 4,5,6, 0,0,0, 0.5, 1,1\n");
    ASSERT_EQ(scene->meshes.size(), 1u);
    const Mesh& mesh = *scene->meshes[0];
    EXPECT_EQ(mesh.name, "Box");
    EXPECT_EQ(mesh.faces.size(), 4u);
    // Corners are not shared between faces: 4 faces give 12 vertices, and corner c of face k is
    // vertex 3 * k + c, both counted from 0.
    EXPECT_EQ(mesh.vertices.size(), 12u);
    // Colour parts are cut to one byte and not clamped: 300 - 256 = 44.
    EXPECT_EQ(mesh.colour, (std::array<uint8_t, 3>{255, 44, 7}));
    EXPECT_EQ(mesh.geometryType, 2);
    EXPECT_TRUE(mesh.materials.empty());
    EXPECT_EQ(mesh.values, nullptr);
    for (size_t k = 0; k < mesh.faces.size(); ++k) {
        auto base = static_cast<uint32_t>(3 * k);
        EXPECT_EQ(mesh.faces[k], (Face{base, base + 1, base + 2, static_cast<uint32_t>(k), 4}));
    }
    EXPECT_EQ(mesh.vertices[4].position, (Vector3{1, 0, 0})); // second face, second corner
    EXPECT_EQ(mesh.vertices[5].position, (Vector3{0, 0, 1}));
    EXPECT_EQ(mesh.vertices[5].uv, (Vector2{0.5f, 0.25f}));
    EXPECT_EQ(mesh.vertices[5].normal, (Vector3{0, 0, 1}));

    ASSERT_EQ(scene->instances.size(), 2u);
    const Instance& own = *scene->instances[0];
    EXPECT_EQ(own.name, "Box");
    EXPECT_EQ(own.mesh, &mesh);
    EXPECT_EQ(own.position, (Vector3{1, 2, 3}));
    EXPECT_EQ(own.rotation, (Vector3{0, 90.0f * 0.017453292f, 0}));
    EXPECT_EQ(own.scale, 2.0f);
    EXPECT_EQ(scene->instances[1]->name, "Box2");
    EXPECT_EQ(scene->instances[1]->mesh, &mesh);
    EXPECT_EQ(scene->instances[1]->scale, 0.5f);
    EXPECT_EQ(Logged(), "");
}

// The range 0 to 9 becomes 1 to 4. "B" gives its kind as the number 1, which works like the word
// mesh, and takes only face 3; its material number 3 is stored as 2, and its last corner is
// position 4, (0, 0, 1). Neither line has a colour.
TEST_F(TpmReaderTest, FaceRangeIsClampedAndColourDefaultsToBlack) {
    auto scene = Read(kGeometry + "[objects]\n"
                                  "o = \"A\", MESH, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 0,9\n"
                                  "o = \"B\", 1, 0,0,0,0, 0,0,0, 0,0,0, 1, 1,1, 3,3\n");
    ASSERT_EQ(scene->meshes.size(), 2u);
    EXPECT_EQ(scene->meshes[0]->faces.size(), 4u);
    EXPECT_EQ(scene->meshes[0]->vertices.size(), 12u);
    EXPECT_EQ(scene->meshes[0]->colour, (std::array<uint8_t, 3>{0, 0, 0}));
    ASSERT_EQ(scene->meshes[1]->faces.size(), 1u);
    EXPECT_EQ(scene->meshes[1]->faces[0].material, 2u);
    EXPECT_EQ(scene->meshes[1]->vertices[2].position, (Vector3{0, 0, 1}));
}

TEST_F(TpmReaderTest, FaceIndicesAreClampedToTheirLists) {
    // The face gives three positions, three texture coordinates, three normals and a material,
    // counted from 1. With two entries in each list, 0 and -2147483648 become 1, and 9 and
    // 2147483647 become 2, so the positions end up as 1, 2, 1 and the normals as 2, 1, 1. The
    // material number alone is not clamped.
    auto scene = Read("[geometry]\n"
                      "v = 1, 1, 1\nv = 2, 2, 2\n"
                      "t = 0.1, 0.1\nt = 0.2, 0.2\n"
                      "n = 1, 0, 0\nn = 0, 1, 0\n"
                      "f = 0, 9, -2147483648, 0, 9, 1, 2147483647, 1, 0, -2147483648\n"
                      "[objects]\n"
                      "o = \"M\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,1\n");
    ASSERT_EQ(scene->meshes.size(), 1u);
    const Mesh& mesh = *scene->meshes[0];
    EXPECT_EQ(mesh.vertices[0].position, (Vector3{1, 1, 1}));
    EXPECT_EQ(mesh.vertices[1].position, (Vector3{2, 2, 2}));
    EXPECT_EQ(mesh.vertices[2].position, (Vector3{1, 1, 1}));
    EXPECT_EQ(mesh.vertices[0].uv, (Vector2{0.1f, 0.1f}));
    EXPECT_EQ(mesh.vertices[1].uv, (Vector2{0.2f, 0.2f}));
    EXPECT_EQ(mesh.vertices[0].normal, (Vector3{0, 1, 0}));
    EXPECT_EQ(mesh.vertices[2].normal, (Vector3{1, 0, 0}));
    EXPECT_EQ(mesh.faces[0].material, 0x7FFFFFFFu); // material number - 1, wrapped to 32 bits
}

// One input with its whole expected log and the sizes of the resulting scene. The name becomes
// part of the test's name, so it must be unique and made of letters and digits.
struct LogCase {
    const char* name;
    std::string text;
    std::string logged;
    size_t meshes;
    size_t instances;
};

// Adds the parameter through WithParamInterface because TpmReaderTest already derives from Test;
// TestWithParam would bring in a second Test base.
class TpmReaderLogTest : public TpmReaderTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(TpmReaderLogTest, ReportsLinesAndGoesOn) {
    const LogCase& c = GetParam();
    auto scene = Read(c.text);
    // The whole log is compared, so a case also fails when a line that should pass silently is
    // reported.
    EXPECT_EQ(Logged(), c.logged);
    EXPECT_EQ(scene->meshes.size(), c.meshes);
    EXPECT_EQ(scene->instances.size(), c.instances);
}

// Its 17 fields end with the range 1 to 4 and leave the colour out. Without the range a line has
// 15 fields and places an existing object; with 16 or 14 it is rejected.
const std::string kMeshLine = "o = \"Box\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,4\n";

INSTANTIATE_TEST_SUITE_P(
    Lines, TpmReaderLogTest,
    ::testing::Values(
        LogCase{"HeadersInAnyCaseWithBlanksOrWithoutBracket",
                "before the first header\n[Geometry]\nv = 1,1,1\n[ geometry ]\nv = 2,2,2\n"
                "[GEOMETRY\nv = 3,3,3\n[materials]\nanything\n",
                "Unsupported section 'materials' in line 8\n", 0, 0},
        LogCase{"UnknownSectionOnLine7", "a\nb\nc\nd\ne\nf\n[materials]\nx\n",
                "Unsupported section 'materials' in line 7\n", 0, 0},
        LogCase{"GeometryLines",
                "[geometry]\nv = 1, 2\nv = 1, 2, 3 and more\n\t \n// comment\n  // comment\n"
                "w = 1\nf = 1, 2, 3\n",
                "Unrecognised data in line 2\nUnrecognised data in line 7\n"
                "Unrecognised data in line 8\n",
                0, 0},
        LogCase{"CommentCutOnlyAtTheFirstSlash", "[geometry]\nv = 1,2,3 // ok\nv = 1/2 // x\n",
                "Unrecognised data in line 3\n", 0, 0},
        LogCase{"FaceBeforeAnyPosition",
                "[geometry]\nt = 0,0\nn = 0,0,1\nf = 1,1,1,1,1,1,1,1,1,1\n",
                "Unrecognised data in line 4\n", 0, 0},
        LogCase{"MeshLineWithoutFaces", "[objects]\n" + kMeshLine, "Unrecognised data in line 2\n",
                0, 0},
        LogCase{"MeshLineWithEmptyRange",
                kGeometry + "[objects]\no = \"Box\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 3,2\n",
                "Unrecognised data in line 13\n", 0, 0},
        LogCase{"ObjectKinds",
                kGeometry + "[objects]\n"
                            "o = \"A\", mesh , 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,4\n"
                            "o = \"B\", box, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,4\n"
                            "o = \"C\"\n"
                            "o = \"\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,4\n"
                            "o = \"D\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1\n"
                            "o = \"E\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1\n",
                "Unsupported object type in line 13\nUnsupported object type in line 14\n"
                "Unsupported object type in line 15\nUnsupported object type in line 16\n"
                "Unrecognised data in line 17\nUnrecognised data in line 18\n",
                0, 0},
        LogCase{"FifteenFieldMeshLinePlacesItsOrdinal",
                kGeometry + "[objects]\n" + kMeshLine +
                    "o = \"Copy\", mesh, 1, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n",
                "", 1, 2},
        LogCase{"InstanceOfItsOwnOrdinalCreatesNothing",
                kGeometry + "[objects]\n" + kMeshLine +
                    "o = \"I\", instance, 2, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n"
                    "o = \"J\", instance, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n",
                "", 1, 1},
        LogCase{"RejectedLinesKeepTheirOrdinal",
                kGeometry + "[objects]\no = \"Bad\"\n" + kMeshLine +
                    "o = \"I\", instance, 2, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n",
                "Unsupported object type in line 13\n", 1, 2},
        LogCase{"OrdinalPastTheSlots",
                kGeometry + "[objects]\n" + kMeshLine +
                    "o = \"I\", instance, 3, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n",
                "Unrecognised data in line 14\n", 1, 1},
        LogCase{"EachObjectsSectionCountsAfresh",
                kGeometry + "[objects]\n" + kMeshLine + "[objects]\n" +
                    "o = \"I\", instance, 1, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n",
                "", 1, 1},
        LogCase{"LastLineWithoutBreakIsRead",
                kGeometry + "[objects]\n" + kMeshLine.substr(0, kMeshLine.size() - 1), "", 1, 1},
        LogCase{"LongLinesComeInPieces",
                "[geometry]\nv = 1, 2" + std::string(1100, ' ') + ", 3\nq\n",
                "Unrecognised data in line 2\nUnrecognised data in line 3\n"
                "Unrecognised data in line 4\n",
                0, 0}),
    [](const auto& param) { return param.param.name; });

TEST_F(TpmReaderTest, KscriptsAttachToMeshesOfTheSameName) {
    // Names are matched by exact case, so "box" gets no values. "Lid" is only an instance of the
    // mesh "Box", so its group is read and logged but attached to no mesh. The last line has no
    // line break and is read all the same.
    auto scene = Read(kGeometry + "[objects]\n" + kMeshLine +
                      "o = \"box\", mesh, 0, 0,0,0, 0,0,0, 0,0,0, 1, 1,1, 1,1\n"
                      "o = \"Lid\", instance, 1, 0,0,0, 0,0,0, 0,0,0, 1, 1,1\n"
                      "[kscripts]\n"
                      "group Box = { string Class = \"CDoor\" } // the door\n"
                      "group Lid = { int a = 1 }");
    ASSERT_EQ(scene->meshes.size(), 2u);
    EXPECT_EQ(GetClass(scene->meshes[0]->values.get()), "CDoor");
    EXPECT_EQ(scene->meshes[1]->values, nullptr);
    EXPECT_EQ(scene->instances.size(), 3u);
    EXPECT_EQ(Logged(), "  Value: Box\n  Value: Lid\n");
}

TEST_F(TpmReaderTest, KscriptsRunToTheEndOfTheFile) {
    // Once [kscripts] has begun, a header no longer ends it. The [objects] line and the mesh line
    // after it are taken as value text, which gives the error and leaves the scene without meshes.
    auto scene = Read(kGeometry +
                      "[kscripts]\n"
                      "group Box = {}\n"
                      "[objects]\n" +
                      kMeshLine);
    EXPECT_TRUE(scene->meshes.empty());
    EXPECT_EQ(Logged(), "      ERROR: \"model.tpm\" is not a valid value file. (skipping)\n"
                        "      The problem is in or near the following lines:\n"
                        "      " +
                            kMeshLine);
}

TEST_F(TpmReaderTest, CommentIsCutOnlyAtTheFirstSlashOfALine) {
    // The first slash of the group line is the one inside "a/b", so the comment after the brace is
    // not cut and spoils the value text. The comment under [fileinfo] does no harm, as that
    // section's lines are passed over silently.
    auto scene = Read(kGeometry + "[objects]\n" + kMeshLine +
                      "[fileinfo]\nauthor // someone\n"
                      "[kscripts]\n"
                      "group Box = { string Path = \"a/b\" } // kept, so read as a type word\n");
    EXPECT_EQ(scene->meshes[0]->values, nullptr);
    EXPECT_EQ(Logged(), "      ERROR: \"model.tpm\" is not a valid value file. (skipping)\n"
                        "      The problem is in or near the following lines:\n"
                        "      group Box = { string Path = \"a/b\" } // kept, so read as a type "
                        "word\n");
}

TEST_F(TpmReaderTest, KscriptErrorsNameTheModelFile) {
    auto scene =
        Read(kGeometry + "[objects]\n" + kMeshLine + "[kscripts]\ngroup Box = { int a = x }\n");
    // The mesh read earlier stays in the scene; only its values are missing. The message carries
    // the name given to ReadTpmText.
    EXPECT_EQ(scene->meshes[0]->values, nullptr);
    EXPECT_EQ(Logged(), "      ERROR: \"model.tpm\" is not a valid value file. (skipping)\n"
                        "      The problem is in or near the following lines:\n"
                        "      group Box = { int a = x }\n");
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(TpmReaderTest, ReadsFilesInTextModeAndNothingWhenMissing) {
    test::TempDir dir;
    // The header already ends in "\r\n" and the loop below turns that into "\r\r\n". After each
    // "\r\n" is read as one break, a "\r" is left behind the bracket, and the header must still be
    // recognised for the mesh to be found.
    std::string text = kGeometry + "[objects]\r\n" + kMeshLine;
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string path = dir.Write("Model.tpm", crlf);
    auto scene = ReadTpmFile(ctx.report, path);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->meshes.size(), 1u);
    // A missing file gives a null scene and, as the empty log below shows, no report of its own.
    EXPECT_EQ(ReadTpmFile(ctx.report, dir.File("missing.tpm")), nullptr);
    EXPECT_EQ(Logged(), "");
}

TEST_F(TpmReaderTest, OverlappingMeshRangesAreLimited) {
    std::string text = "[geometry]\nv=0,0,0\nt=0,0\nn=0,0,1\n";
    for (int i = 0; i < 4; ++i)
        text += "f=1,1,1,1,1,1,1,1,1,1\n";
    text += "[objects]\n";
    for (int i = 0; i < 3; ++i)
        text += "o=\"M\",mesh,0,0,0,0,0,0,0,0,0,0,1,1,1,1,4\n";
    auto scene = ReadTpmText(ctx.report, text, "model.tpm", 10);
    EXPECT_EQ(scene->meshes.size(), 2u);
    EXPECT_EQ(Logged(), "      ERROR: too many faces in line 12. (skipping)\n");
    EXPECT_TRUE(ctx.problemsLogged);
}

} // namespace
} // namespace ardunel
