#include "actions/context.h"
#include "formats/container/container.h"
#include "import/import_sources.h"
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
    ImportSources sources{ctx.report, ctx.diagnostics, set};

    void SetUp() override { ctx.log.SetWindowOpen(true); }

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
        instance->mesh = model.meshes[0].get();
        model.instances.push_back(std::move(instance));
        Diagnostics quiet;
        ASSERT_TRUE(WriteGrf(model, dir.File("posts.grf"), quiet));
        sources.ImportGrfFile(dir.File("posts.grf"));
    }
    std::string Log() const { return ui.WindowTextPlain(); }
    Mesh* MeshNamed(const std::string& name) {
        auto found = set.meshesByName.find(name);
        return found == set.meshesByName.end() ? nullptr : found->second.get();
    }
};

TEST_F(SourcesFixture, NamesFileRenamesMeshesExactlyAndTexturesIgnoringCase) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    dir.Write("model.names.txt", "Box\tBigBox\nstone.bmp  granite.bmp\nplate\tNotUsed\n");
    dir.Write("model.values.txt", "group BigBox = { string Class = \"Crate\" }\n");
    sources.Import3dsFile(path);

    Mesh* box = MeshNamed("BigBox");
    ASSERT_NE(box, nullptr);
    EXPECT_NE(MeshNamed("Plate"), nullptr); // "plate" differs in case: not mapped
    bool granite = false;
    for (const Material& material : box->materials)
        granite = granite || material.texture == "granite.bmp";
    EXPECT_TRUE(granite);
    ASSERT_FALSE(set.instances.empty());
    for (const auto& instance : set.instances)
        EXPECT_NE(instance->mesh, nullptr);
    EXPECT_EQ(GetClass(box->values.get()), "Crate");
    EXPECT_EQ(
        Log().rfind("File: \"" + dir.File("model.names.txt") + "\"\nFile: \"" + path + "\"\n", 0),
        0u)
        << Log();
}

TEST_F(SourcesFixture, ValueFileMessages) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    dir.Write("model.values.txt", "group Plate = { int Height = 2 }\ngroup Ghost = { }\n");
    sources.Import3dsFile(path);
    EXPECT_TRUE(HasInt(MeshNamed("Plate")->values.get(), "Height", 2));
    EXPECT_NE(Log().find("      WARNING: value \"Ghost\" was not used.\n"), std::string::npos);
    EXPECT_TRUE(ctx.problemsLogged);

    // A second file of the run offers values for a mesh that has some: noted, then unused.
    std::string other = dir.File("other.3ds");
    test::FixtureFile empty;
    ASSERT_TRUE(test::WriteThreeDsFile(empty, other));
    dir.Write("other.values.txt", "group Plate = { int Height = 3 }\n");
    sources.Import3dsFile(other);
    EXPECT_NE(Log().find("  NOTE: found multiple copies of values for mesh \"Plate\".\n"),
              std::string::npos);
    EXPECT_NE(Log().find("      WARNING: value \"Plate\" was not used.\n"), std::string::npos);
    EXPECT_TRUE(HasInt(MeshNamed("Plate")->values.get(), "Height", 2));
}

// Each problem of a run that meets all three kinds reaches the reporter with the severity its
// text names, so that what the program counts agrees with what the user reads.
TEST(ImportSourcesSeverity, EveryProblemCarriesTheSeverityItsTextNames) {
    test::TempDir dir;
    ScriptedUserInterface ui;
    AppContext ctx{ui};
    test::RecordingReporter report(ctx.report);
    ImportSet set;
    ImportSources sources(report, ctx.diagnostics, set);

    std::string first = dir.File("a.3ds");
    ASSERT_TRUE(test::WriteThreeDsFile(test::SampleFixture(), first));
    dir.Write("a.values.txt", "group Plate = { int Height = 2 }\ngroup Ghost = { }\n");
    sources.Import3dsFile(first);
    std::string second = dir.File("b.3ds");
    ASSERT_TRUE(test::WriteThreeDsFile(test::SampleFixture(), second)); // no values file
    sources.Import3dsFile(second);
    std::string other = dir.File("c.3ds");
    ASSERT_TRUE(test::WriteThreeDsFile(test::FixtureFile{}, other));
    dir.Write("c.values.txt", "group Plate = { int Height = 3 }\n");
    sources.Import3dsFile(other);
    sources.ImportGrfFile(dir.Write("broken.grf", std::string(100, '\x7f')));
    sources.Import3dsFile(dir.Write("broken.3ds", std::string(100, '\x7f')));

    std::set<Severity> seen;
    for (const auto& problem : report.problems) {
        EXPECT_EQ(test::SeverityWordOf(problem.text), problem.severity) << problem.text;
        seen.insert(problem.severity);
    }
    EXPECT_EQ(seen, (std::set<Severity>{Severity::Note, Severity::Warning, Severity::Error}));
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, MissingValueFileIsAWarning) {
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    sources.Import3dsFile(path);
    EXPECT_NE(Log().find("WARNING: Value file \"" + dir.File("model.values.txt") + "\" not found."),
              std::string::npos)
        << Log();
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, SecondFileDefiningAMeshKeepsTheFirst) {
    std::string first = Write3ds("a.3ds", test::SampleFixture());
    test::FixtureFile second = test::SampleFixture();
    second.nodes[0].instance = "Box02";
    second.nodes.erase(second.nodes.begin() + 1); // no second Plate instance
    std::string secondPath = Write3ds("b.3ds", second);
    dir.Write("a.values.txt", "");
    dir.Write("b.values.txt", "");
    sources.Import3dsFile(first);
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
    EXPECT_TRUE(set.meshesByName.empty());
    EXPECT_NE(Log().find("File: \"" + path + "\"\n      ERROR: could not load geometry file"),
              std::string::npos)
        << Log();
    EXPECT_TRUE(ctx.problemsLogged);
}

TEST_F(SourcesFixture, GeometryFileMeshesAndInstancesAreGathered) {
    auto mesh = CreateMesh();
    mesh->name = "Post";
    mesh->vertices.resize(3);
    mesh->faces.push_back(Face{0, 1, 2, 0, 0});
    mesh->materials.push_back(Material{"post.bmp", "", ""});
    ImportGeometryFile(std::move(mesh), "Post01");
    ASSERT_NE(MeshNamed("Post"), nullptr);
    ASSERT_EQ(set.instances.size(), 1u);
    EXPECT_EQ(set.instances[0]->mesh, MeshNamed("Post"));
    EXPECT_NE(Log().find("  Mesh: Post\n  Instance: Post01\n"), std::string::npos);
}

TEST_F(SourcesFixture, InstanceNameTakenByAnEarlierGeometryFileIsRefused) {
    // The geometry file's instances enter the set without the 3DS callbacks; the name check
    // must still see them.
    auto mesh = CreateMesh();
    mesh->name = "Post";
    ImportGeometryFile(std::move(mesh), "Box01");
    std::string path = Write3ds("model.3ds", test::SampleFixture());
    dir.Write("model.values.txt", "");
    sources.Import3dsFile(path);

    EXPECT_NE(Log().find("      ERROR: instance Box01 in file \"" + path +
                         "\" has already been imported from another file. (skipping)\n"),
              std::string::npos)
        << Log();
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

TEST_F(SourcesFixture, UnreadableTextModelLogsOnlyItsFileLine) {
    sources.ImportTpmFile(dir.File("none.tpm"));
    EXPECT_EQ(Log(), "File: \"" + dir.File("none.tpm") + "\"\n");
    EXPECT_FALSE(ctx.problemsLogged);
}

} // namespace
} // namespace ardunel
