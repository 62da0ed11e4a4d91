/*
 * Tests the dump and resave subcommands on small level files that the tests build in memory and
 * write with WriteGrf. WriteSampleLevel makes the common level, whose names and numbers return in
 * the expected text and JSON, so a change there means changing those expectations. Resave is
 * checked by comparing whole files byte for byte, and by its warning when the copy holds less than
 * the source.
 */
#include "cli_runner.h"
#include "formats/container/container.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

const Diagnostics kQuiet;

// A mesh with a material and a value tree, placed twice.
std::string WriteSampleLevel(const test::TempDir& dir) {
    Scene scene;
    auto mesh = CreateMesh();
    mesh->name = "Rock";
    mesh->geometryType = 1;
    mesh->vertices = {{{0, 0, 0}, {0, 0}, {0, 0, 1}},
                      {{1, 0, 0}, {1, 0}, {0, 0, 1}},
                      {{0, 1, 0}, {0, 1}, {0, 0, 1}}};
    mesh->faces = {{0, 1, 2, 0, 0}};
    mesh->materials = {{"rock.bmp", "rock_o.bmp", ""}};
    // The group carries the mesh's name, which is what ties it to the mesh when the file is read;
    // under another name the dump would show no values.
    mesh->values = MakeValue(ValueType::Group, "Rock");
    auto height = MakeValue(ValueType::Int, "Height");
    height->SetInt(5);
    mesh->values->children.push_back(std::move(height));
    auto cls = MakeValue(ValueType::String, "Class");
    cls->text = "CStatic";
    mesh->values->children.push_back(std::move(cls));
    scene.meshes.push_back(std::move(mesh));
    for (const char* name : {"Rock", "Rock02"}) {
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        // The scene owns the mesh and instances only point to it. The local `mesh` is empty after
        // the move above, so the pointer has to come from the scene.
        instance->mesh = scene.meshes[0].get();
        instance->position = {1, 2, 3};
        instance->scale = 2;
        scene.instances.push_back(std::move(instance));
    }
    std::string path = dir.File("level.grf");
    // EXPECT and not ASSERT, since ASSERT can only be used in functions that return void.
    EXPECT_TRUE(WriteGrf(scene, path, kQuiet));
    return path;
}

TEST(DumpCommand, ShowsMeshesValuesAndInstancesAsText) {
    test::TempDir dir;
    WriteSampleLevel(dir);
    auto result = test::RunCli(dir.Path(), "dump level.grf");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The newline in each expected line pins its end, so extra text after "scale 2" would fail.
    for (const char* line :
         {"Meshes: 1\n", "  Mesh Rock: format 1, 3 vertices, 1 faces, 1 materials\n",
          "    Material 0: texture \"rock.bmp\", opacity \"rock_o.bmp\", bumpmap \"\"\n",
          "      group Rock\n", "        int Height = 5\n", "        string Class = \"CStatic\"\n",
          "Instances: 2\n",
          "  Instance Rock02: mesh Rock, position (1, 2, 3), rotation (0, 0, 0), scale 2\n"})
        EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
}

TEST(DumpCommand, WritesJson) {
    test::TempDir dir;
    WriteSampleLevel(dir);
    auto result = test::RunCli(dir.Path(), "dump level.grf --json");
    // Stops here on failure, because parsing an error message as JSON would throw. The parsed text
    // includes standard error, so the command must print nothing beside the document.
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto document = nlohmann::json::parse(result.output);
    const auto& mesh = document["meshes"][0];
    EXPECT_EQ(mesh["name"], "Rock");
    EXPECT_EQ(mesh["geometryFormat"], 1);
    EXPECT_EQ(mesh["materials"][0]["opacity"], "rock_o.bmp");
    // Members keep the order in which they were added, so index 0 is Height with its 5 and not
    // Class.
    EXPECT_EQ(mesh["values"]["members"][0]["value"], 5);
    EXPECT_EQ(document["instances"][1]["mesh"], "Rock");
    EXPECT_EQ(document["instances"][1]["position"], nlohmann::json::array({1.0, 2.0, 3.0}));
}

TEST(DumpCommand, NamesTheFileAndTheReasonWhenItCannotRead) {
    test::TempDir dir;
    dir.Write("notes.grf", std::string("these are not level data at all"));
    auto result = test::RunCli(dir.Path(), "dump notes.grf");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("'notes.grf'"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("not a geometry file"), std::string::npos) << result.output;

    // A missing file ends with the same exit code as an unreadable one, so only the message tells
    // them apart.
    result = test::RunCli(dir.Path(), "dump missing.grf");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("cannot be opened"), std::string::npos) << result.output;
}

TEST(ResaveCommand, WritesTheSameBytesBack) {
    test::TempDir dir;
    std::string path = WriteSampleLevel(dir);
    auto result = test::RunCli(dir.Path(), "resave level.grf copy.grf");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(test::ReadFileBytes(dir.File("copy.grf")), test::ReadFileBytes(path));

    dir.Write("bad.grf", std::string("not a level"));
    // The target exists already from the first resave. A source that cannot be read must leave it
    // as it was, so the bytes are compared with the sample level again.
    result = test::RunCli(dir.Path(), "resave bad.grf copy.grf");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(test::ReadFileBytes(dir.File("copy.grf")), test::ReadFileBytes(path));
}

// A value group named after no mesh is not read with the level, so the copy lacks it: resave says
// so, as an import of the same file does.
TEST(ResaveCommand, SaysWhatTheCopyLacks) {
    test::TempDir dir;
    Scene scene;
    auto mesh = CreateMesh();
    mesh->name = "Rock";
    // Three default vertices are enough for the face below, which uses the indices 0, 1 and 2.
    mesh->vertices.resize(3);
    mesh->faces = {{0, 1, 2, 0, 0}};
    mesh->values = MakeValue(ValueType::Group, "Ghost");
    scene.meshes.push_back(std::move(mesh));
    ASSERT_TRUE(WriteGrf(scene, dir.File("ghost.grf"), kQuiet));
    auto result = test::RunCli(dir.Path(), "resave ghost.grf copy.grf");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The loss is a warning and not a failure: the exit code stays 0 and the text goes to standard
    // error, which is why `err` is searched here instead of `output`.
    EXPECT_NE(result.err.find("WARNING: 1 value groups of 'ghost.grf' belong to no mesh and are "
                              "not in 'copy.grf'"),
              std::string::npos)
        << result.output;
}

} // namespace
} // namespace ardunel
