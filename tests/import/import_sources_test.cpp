/*
 * Imports small model files from a temporary directory through ImportSources, then checks the
 * ImportSet it fills and the messages that reach the log. A test writes the model and the names or
 * values files that belong to it before it imports, because these are looked up beside the model
 * under its base name. Several tests import more than one file into the same set, which is how
 * name clashes and repeated values arise. The log grows over a test, so a check that some text is
 * absent covers the earlier imports too.
 */
#include "actions/context.h"
#include "formats/container/container.h"
#include "import/import_sources.h"
#include "support/assimp_scene.h"
#include "support/recording_reporter.h"
#include "support/temp_dir.h"
#include "three_ds_fixture.h"
#include "ui/scripted_user_interface.h"

#include <gtest/gtest.h>
#include <set>

namespace ardunel {
namespace {

struct SourcesFixture : testing::Test {
    test::TempDir dir;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    ImportSet set;
    // Constructed from ctx and set, which must therefore be declared before it. Imports go into
    // set, where the tests look for them.
    ImportSources sources{ctx.report, ctx.diagnostics, set};

    // Log() reads the text of the log window, so the window is opened before a test imports
    // anything.
    void SetUp() override { ctx.log.SetWindowOpen(true); }

    // Returns the full path for the import call. A failed write is recorded with EXPECT_TRUE,
    // since ASSERT_TRUE cannot be used in a function returning a value.
    std::string Write3ds(const std::string& name, const test::FixtureFile& fixture) {
        std::string path = dir.File(name);
        EXPECT_TRUE(test::WriteThreeDsFile(fixture, path));
        return path;
    }
    // Imports a geometry file of one mesh placed once.
    void ImportGeometryFile(std::unique_ptr<Mesh> mesh, const std::string& instanceName) {
        Scene model;
        model.meshes.push_back(std::move(mesh));
        auto instance = std::make_unique<Instance>();
        instance->name = instanceName;
        // Taken from the scene, because the mesh parameter is null after the move above.
        instance->mesh = model.meshes[0].get();
        model.instances.push_back(std::move(instance));
        // Separate from ctx.diagnostics, so that writing the input file leaves no trace in the
        // results of the import under test.
        Diagnostics quiet;
        // A failure here leaves this helper only; the calling test goes on. The file name is
        // fixed, so a second call in one test would overwrite the first file.
        ASSERT_TRUE(WriteGrf(model, dir.File("posts.grf"), quiet));
        sources.ImportGrfFile(dir.File("posts.grf"));
    }
    std::string Log() const { return ui.WindowTextPlain(); }
    // Null when the set has no mesh of that name. The mesh stays owned by the set.
    Mesh* MeshNamed(const std::string& name) {
        auto found = set.meshesByName.find(name);
        return found == set.meshesByName.end() ? nullptr : found->second.get();
    }
};

TEST_F(SourcesFixture, NamesFileRenamesMeshesExactlyAndTexturesIgnoringCase) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    // A tab or a run of spaces separates the old name from the new. The last line is there to
    // match nothing, as the mesh is called "Plate".
    dir.Write("model.names.txt", "Box\tBigBox\nstone.bmp  granite.bmp\nplate\tNotUsed\n");
    // Values are looked up by the name after renaming, so the group says BigBox and not Box.
    dir.Write("model.values.txt", "group BigBox = { string Class = \"Crate\" }\n");
    sources.Import3dsFile(path);

    Mesh* box = MeshNamed("BigBox");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MeshNamed("Plate"), nullptr); // "plate" differs in case: not mapped
    // Any material of the mesh may carry the new texture name; the position is left open.
    bool granite = false;
    for (const Material& material : box->materials)
        granite = granite || material.texture == "granite.bmp";
    EXPECT_TRUE(granite);
    ASSERT_FALSE(set.instances.empty());
    // Instances must still find their meshes although one of these has been renamed.
    for (const auto& instance : set.instances)
        EXPECT_NE(instance->mesh, nullptr);
    EXPECT_EQ(GetClass(box->values.get()), "Crate");
    // Searching backwards from position 0 can match only at the very start, so this also proves
    // that the names file is logged before the model and that nothing precedes it.
    EXPECT_EQ(
        Log().rfind("File: \"" + dir.File("model.names.txt") + "\"\nFile: \"" + path + "\"\n", 0),
        0u)
        << Log();
}

TEST_F(SourcesFixture, ValueFileMessages) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    // Plate is a mesh of the sample and takes its values. No mesh is called Ghost, so that group
    // is left over and earns the warning.
    dir.Write("model.values.txt", "group Plate = { int Height = 2 }\ngroup Ghost = { }\n");
    sources.Import3dsFile(path);
    EXPECT_TRUE(HasInt(MeshNamed("Plate")->values.get(), "Height", 2));
    EXPECT_NE(Log().find("      WARNING: value \"Ghost\" was not used.\n"), std::string::npos);
    EXPECT_TRUE(ctx.problemsLogged);

    // A second file of the run offers values for a mesh that has some: noted, then unused.
    std::string other = dir.File("other.3ds");
    // Holds no meshes, so the Plate group beside it can only refer to the mesh of the first file.
    test::FixtureFile empty;
    ASSERT_TRUE(test::WriteThreeDsFile(empty, other));
    dir.Write("other.values.txt", "group Plate = { int Height = 3 }\n");
    sources.Import3dsFile(other);
    EXPECT_NE(Log().find("  NOTE: found multiple copies of values for mesh \"Plate\".\n"),
              std::string::npos);
    EXPECT_NE(Log().find("      WARNING: value \"Plate\" was not used.\n"), std::string::npos);
    // Still 2 and not 3: the values that came first win.
    EXPECT_TRUE(HasInt(MeshNamed("Plate")->values.get(), "Height", 2));
}

// Each problem of a run that meets all three kinds reaches the reporter with the severity its
// text names, so that what the program counts agrees with what the user reads.
TEST(ImportSourcesSeverity, EveryProblemCarriesTheSeverityItsTextNames) {
    test::TempDir dir;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    // Wraps the context's reporter, so problems are both recorded here and passed on to ctx, as
    // the last check of the test needs.
    test::RecordingReporter report(ctx.report);
    ImportSet set;
    ImportSources sources(report, ctx.diagnostics, set);

    std::string first = dir.File("a.3ds");
    ASSERT_TRUE(test::WriteThreeDsFile(test::SampleFixture(), first));
    dir.Write("a.values.txt", "group Plate = { int Height = 2 }\ngroup Ghost = { }\n");
    sources.Import3dsFile(first);
    // The same fixture under another name: its meshes are already in the set, which adds errors to
    // the missing-values warning.
    std::string second = dir.File("b.3ds");
    ASSERT_TRUE(test::WriteThreeDsFile(test::SampleFixture(), second)); // no values file
    sources.Import3dsFile(second);
    std::string other = dir.File("c.3ds");
    // An empty model whose values file names a mesh that already has values, which gives the note.
    ASSERT_TRUE(test::WriteThreeDsFile(test::FixtureFile{}, other));
    dir.Write("c.values.txt", "group Plate = { int Height = 3 }\n");
    sources.Import3dsFile(other);
    // A block of one repeated byte is no valid file of either format, so both importers have to
    // report a failure.
    sources.ImportGrfFile(dir.Write("broken.grf", std::string(100, '\x7f')));
    sources.Import3dsFile(dir.Write("broken.3ds", std::string(100, '\x7f')));

    std::set<Severity> seen;
    for (const auto& problem : report.problems) {
        EXPECT_EQ(test::SeverityWordOf(problem.text), problem.severity) << problem.text;
        seen.insert(problem.severity);
    }
    // Makes sure that all three severities really occurred. Without it the loop above would also
    // pass on an empty list.
    EXPECT_EQ(seen, (std::set<Severity>{Severity::Note, Severity::Warning, Severity::Error}));
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, MissingValueFileIsAWarning) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    // No values file was written beside this model, and that alone has to set problemsLogged.
    sources.Import3dsFile(path);
    EXPECT_NE(Log().find("WARNING: Value file \"" + dir.File("model.values.txt") + "\" not found."),
              std::string::npos)
        << Log();
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, SecondFileDefiningAMeshKeepsTheFirst) {
    std::string first = Write3ds("a.3ds", test::SampleFixture());
    test::FixtureFile second = test::SampleFixture();
    // Gives the instance a name of its own, so that the clash under test is between meshes and not
    // between instances.
    second.nodes[0].instance = "Box02";
    second.nodes.erase(second.nodes.begin() + 1); // no second Plate instance
    std::string secondPath = Write3ds("b.3ds", second);
    // Both models get a values file, so neither import runs into the not-found message.
    dir.Write("a.values.txt", "");
    dir.Write("b.values.txt", "");
    sources.Import3dsFile(first);
    // Kept across the second import: comparing addresses shows that the mesh is the very same
    // object and not a replacement with equal content.
    Mesh* box = MeshNamed("Box");
    sources.Import3dsFile(secondPath);
    EXPECT_EQ(MeshNamed("Box"), box);
    EXPECT_NE(Log().find("      ERROR: mesh Box in file \"" + secondPath +
                         "\" has already been imported from another file. (skipping)\n"),
              std::string::npos)
        << Log();
    // The second file's instance places the first file's mesh.
    EXPECT_EQ(set.instances.back()->mesh, box);
}

TEST_F(SourcesFixture, DamagedGeometryFileIsReportedAndSkipped) {
    std::string path = dir.Write("broken.grf", std::string(100, '\x7f'));
    sources.ImportGrfFile(path);
    // The damaged file must leave nothing behind in the set.
    EXPECT_TRUE(set.meshesByName.empty());
    EXPECT_NE(Log().find("File: \"" + path + "\"\n      ERROR: could not load geometry file"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, GeometryFileMeshesAndInstancesAreGathered) {
    auto mesh = CreateMesh();
    mesh->name = "Post";
    // The face below refers to vertices 0, 1 and 2, so three of them have to exist.
    mesh->vertices.resize(3);
    mesh->faces.push_back(Face{0, 1, 2, 0, 0});
    mesh->materials.push_back(Material{"post.bmp", "", ""});
    ImportGeometryFile(std::move(mesh), "Post01");
    ASSERT_NE(MeshNamed("Post"), nullptr);
    ASSERT_EQ(set.instances.size(), 1u);
    // The instance must point at the mesh the set now owns, as the scene it was written from is
    // gone.
    EXPECT_EQ(set.instances[0]->mesh, MeshNamed("Post"));
    EXPECT_NE(Log().find("  Mesh: Post\n  Instance: Post01\n"), std::string::npos);
}

TEST_F(SourcesFixture, InstanceNameTakenByAnEarlierGeometryFileIsRefused) {
    // The geometry file's instances enter the set without the 3DS callbacks; the name check
    // must still see them.
    auto mesh = CreateMesh();
    mesh->name = "Post";
    // Box01 is also the name of an instance in the sample fixture, and here it places Post
    // instead.
    ImportGeometryFile(std::move(mesh), "Box01");
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    dir.Write("model.values.txt", "");
    sources.Import3dsFile(path);

    EXPECT_NE(Log().find("      ERROR: instance Box01 in file \"" + path +
                         "\" has already been imported from another file. (skipping)\n"),
              std::string::npos)
        << Log();
    // Counts the instances called Box01: exactly one may remain, and it must still place Post, the
    // mesh of the file that came first.
    size_t named = 0;
    for (const auto& instance : set.instances) {
        if (instance->name == "Box01") {
            ++named;
            EXPECT_EQ(instance->mesh, MeshNamed("Post"));
        }
    }
    EXPECT_EQ(named, 1u);
    // The file's other instance is new and goes in.
    EXPECT_EQ(set.instances.size(), 2u);
}

TEST_F(SourcesFixture, TextModelThatCannotBeReadIsOneErrorSayingWhy) {
    const std::string garbage = dir.Write("garbage.tpm", "garbage\n\x01\x02 not a model\n");
    // The first path is never written, so it fails for want of a file; the second exists but has
    // no section the reader knows.
    const std::pair<std::string, std::string> cases[] = {
        {dir.File("none.tpm"), "it does not exist"},
        {garbage, "it holds no section such as [geometry] or [objects]"}};
    for (const auto& [path, why] : cases) {
        // The result is false, and the log must name the path twice: in the File line and inside
        // the error.
        EXPECT_FALSE(sources.ImportTpmFile(path));
        EXPECT_NE(Log().find("File: \"" + path + "\"\n      ERROR: could not load text model \"" +
                             path + "\": " + why + ". (skipping)\n"),
                  std::string::npos)
            << Log();
    }
    EXPECT_TRUE(set.meshesByName.empty());
}

// A glTF of one triangle placed by one node, its buffer inside the file, with the node's
// "extras" as given (none when empty), as Blender writes custom properties.
std::string OneTriangleGltf(const std::string& node, const std::string& extras) {
    // 3 points (0,0,0) (1,0,0) (0,1,0) as floats, then indices 0 1 2 as u16.
    const std::string buffer = "AAAAAAAAAAAAAAAAAACAPwAAAAAAAAAAAAAAAAAAgD8AAAAAAAABAAIA";
    // The 42 bytes are 3 points of 3 four-byte floats, 36 in all, followed by 3 indices of 2
    // bytes. In glTF, 5126 stands for float and 5123 for unsigned short. Both arguments are
    // inserted without escaping, so node must be plain text and extras valid JSON.
    return R"({"asset":{"version":"2.0"},"scene":0,"scenes":[{"nodes":[0]}],"nodes":[{"name":")" +
           node + R"(","mesh":0)" + (extras.empty() ? "" : R"(,"extras":)" + extras) +
           R"(}],"meshes":[{"name":"0","primitives":[{"attributes":{"POSITION":0},"indices":1}]}],)"
           R"("buffers":[{"byteLength":42,"uri":"data:application/octet-stream;base64,)" +
           buffer +
           R"("}],"bufferViews":[{"buffer":0,"byteOffset":0,"byteLength":36},)"
           R"({"buffer":0,"byteOffset":36,"byteLength":6}],"accessors":[{"bufferView":0,)"
           R"("componentType":5126,"count":3,"type":"VEC3","min":[0,0,0],"max":[1,1,0]},)"
           R"({"bufferView":1,"componentType":5123,"count":3,"type":"SCALAR"}]})";
}

TEST_F(SourcesFixture, PropertiesAModelFileCarriesBecomeItsMeshesValues) {
    // One property for each kind of JSON value the test covers: text, whole number, fraction,
    // switch, list and nested object. The last has a name of 65 characters and is the one expected
    // to be left out and counted in the warning.
    const std::string extras =
        R"({"Class":"Door","Health":25,"Speed":1.5,"Locked":true,"Tags":[1,"x"],"Sub":{"a":2},)"
        R"(")" +
        std::string(65, 'n') + R"(":1})";
    sources.ImportAssimpFile(dir.Write("door.gltf", OneTriangleGltf("Door", extras)));
    // The mesh inside the file is called "0", so finding it as Door shows that it takes its name
    // from the node. The test for null lets a missing mesh reach the assertion below, which prints
    // the log.
    const Value* door = MeshNamed("Door") ? MeshNamed("Door")->values.get() : nullptr;
    ASSERT_NE(door, nullptr) << Log();
    EXPECT_EQ(door->name, "Door");
    EXPECT_EQ(GetClass(door), "Door");
    EXPECT_TRUE(HasInt(door, "Health", 25));
    EXPECT_EQ(GetFloat(door, "Speed", 0), 1.5f);
    EXPECT_TRUE(HasBool(door, "Locked", true));
    EXPECT_EQ(FindChild(door, "Tags")->children.size(), 2u);
    EXPECT_TRUE(HasInt(FindChild(door, "Sub"), "a", 2));
    EXPECT_FALSE(HasValue(door, std::string(65, 'n')));
    EXPECT_NE(Log().find("WARNING: 1 properties of object Door in file"), std::string::npos)
        << Log();
    // Has to come before the next import, which logs a "Value file" message of its own.
    EXPECT_EQ(Log().find("Value file"), std::string::npos) << "the model needs none: " << Log();

    // Without properties or a values file: a NOTE, not a WARNING.
    const std::string plain = dir.Write("plain.gltf", OneTriangleGltf("Plain", ""));
    sources.ImportAssimpFile(plain);
    EXPECT_NE(Log().find("      NOTE: Value file \"" + dir.File("plain.values.txt") +
                         "\" not found, and \"" + plain +
                         "\" gives its objects no properties: they have no values.\n"),
              std::string::npos)
        << Log();
    EXPECT_EQ(Log().find("WARNING: Value file"), std::string::npos) << Log();

    // A values file beside a model with properties: the model's values stay, as a second values
    // file's would.
    dir.Write("gate.values.txt", "group Gate = { int Health = 9 }\n");
    // Health is 3 in the model and 9 in the values file. The 3 stays and the log gets the note.
    sources.ImportAssimpFile(dir.Write("gate.gltf", OneTriangleGltf("Gate", R"({"Health":3})")));
    EXPECT_TRUE(HasInt(MeshNamed("Gate")->values.get(), "Health", 3));
    EXPECT_NE(Log().find("NOTE: found multiple copies of values for mesh \"Gate\"."),
              std::string::npos);
}

// What Blender writes for custom properties of an object, in the ASCII FBX assimp's exporter
// writes (the user's properties beside the node's own, which are no values).
TEST_F(SourcesFixture, FbxUserPropertiesBecomeValuesAndTheNodesOwnDoNot) {
    test::ScenePlan plan;
    plan.materials = {{"Plain", "", {1, 1, 1}}};
    plan.meshes = {{"Crate", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {}, {{0, 1, 2}}, 0}};
    plan.nodes = {{"Crate", {0}}};
    const std::string path = dir.File("crate.fbx");
    // "fbxa" is assimp's identifier for its ASCII FBX exporter. The text form is what makes it
    // possible to insert properties below.
    ASSERT_TRUE(test::ExportScene(plan, "fbxa", path));
    std::string text = test::ReadFileText(path);
    // One of the node's own properties, used to find the place: lines inserted straight after it
    // land in the same property list.
    const std::string own = "P: \"InheritType\", \"enum\", \"\", \"\", 1\n";
    const size_t at = text.find(own);
    ASSERT_NE(at, std::string::npos) << text;
    // The U in the flags field marks a property as the user's. The line searched for above has no
    // such flag, so it must not become a value.
    text.insert(at + own.size(), "P: \"Class\", \"KString\", \"\", \"U\", \"Crate\"\n"
                                 "P: \"Health\", \"int\", \"Integer\", \"A+U\",25\n"
                                 "P: \"Speed\", \"double\", \"Number\", \"U\",1.5\n"
                                 "P: \"Locked\", \"bool\", \"\", \"A+U\",1\n");
    // Overwrites the exported file under the same path, with the user properties added.
    dir.Write("crate.fbx", text);
    sources.ImportAssimpFile(path);
    ASSERT_FALSE(set.meshesByName.empty()) << Log();
    // Takes whichever mesh comes first, since the plan holds just one and its name is not under
    // test here.
    const Value* values = set.meshesByName.begin()->second->values.get();
    ASSERT_NE(values, nullptr) << Log();
    std::vector<std::string> names;
    for (const auto& member : values->children)
        names.push_back(member->name);
    // Sorted so that the order of the values does not matter. Comparing the full list also proves
    // that none of the node's own properties slipped in.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Class", "Health", "Locked", "Speed"}));
    EXPECT_EQ(GetClass(values), "Crate");
    EXPECT_TRUE(HasInt(values, "Health", 25));
    EXPECT_EQ(GetFloat(values, "Speed", 0), 1.5f);
    EXPECT_TRUE(HasBool(values, "Locked", true));
    // There is no values file either, yet nothing counts as a problem, because the model supplies
    // the values itself.
    EXPECT_FALSE(ctx.problemsLogged) << Log();
}

} // namespace
} // namespace ardunel
