/*
 * Writes small levels into a temporary directory, runs the command line program on them and checks
 * its exit code and printed text. WriteLevel supplies the geometry file, the scene file, the
 * texture directory and the swap file; each test then changes one thing, such as leaving out the
 * sky or deleting the texture directory. The expected codes are 0 for a level without errors, 1
 * when errors were found and 4 when the level was refused.
 */
#include "cli_runner.h"
#include "formats/container/container.h"
#include "formats/textures/pid_writer.h"
#include "formats/textures/texture_id.h"
#include "platform/diagnostics.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace ardunel {
namespace {

std::unique_ptr<Value> Str(const char* name, const char* text) {
    auto value = MakeValue(ValueType::String, name);
    value->text = text;
    return value;
}

// Writes a level whose only flaw, when `withSky` is false, is a missing sky.
void WriteLevel(const test::TempDir& dir, bool withSky) {
    Scene level;
    auto place = [&](const char* name, std::vector<std::unique_ptr<Value>> members) {
        auto mesh = CreateMesh();
        mesh->name = name;
        mesh->vertices.resize(3);
        mesh->faces.push_back(Face{0, 1, 2, 0, 0});
        mesh->materials.push_back(Material{"wood.bmp", "", ""});
        mesh->values = MakeValue(ValueType::Group, name);
        for (auto& member : members)
            mesh->values->children.push_back(std::move(member));
        auto instance = std::make_unique<Instance>();
        instance->name = name;
        // The raw pointer has to be taken before the move below empties `mesh`. The mesh itself
        // stays at its address, so the instance's pointer remains valid.
        instance->mesh = mesh.get();
        level.meshes.push_back(std::move(mesh));
        level.instances.push_back(std::move(instance));
    };
    std::vector<std::unique_ptr<Value>> player;
    // All sixteen members hold the name Limb, so the one Limb instance placed after Hero answers
    // every one of them.
    for (const char* name : {"Body", "Foot", "Hand", "A00", "A01", "A02", "A03", "A04", "A05",
                             "A06", "A07", "A08", "A09", "A10", "A11", "A12"})
        player.push_back(Str(name, "Limb"));
    player.push_back(Str("Class", "Player"));
    place("Hero", std::move(player));
    place("Limb", {});
    std::vector<std::unique_ptr<Value>> land;
    land.push_back(Str("Class", "TerrainPlacement"));
    land.push_back(Str("File", "land.ter"));
    place("Land", std::move(land));
    if (withSky) {
        std::vector<std::unique_ptr<Value>> sky;
        sky.push_back(Str("Class", "CSky"));
        place("Sky", std::move(sky));
    }
    Diagnostics quiet;
    // A failed ASSERT leaves only this helper; the calling test carries on with whatever files
    // were written.
    ASSERT_TRUE(WriteGrf(level, dir.File("level.grf"), quiet));
    dir.Write("level.scn", "scene");
    PidDirectory pid;
    PidEntry entry;
    entry.width = entry.height = 16;
    entry.pitch = 512;
    entry.bitsPerPixel = 8;
    // The id is made from the same name the meshes' material uses, so that material has an entry
    // in the directory.
    entry.id = MakeTextureId(1.0f, "wood.bmp", "");
    pid.entries.push_back(entry);
    ASSERT_TRUE(WritePid(pid, dir.File("level-130.pid")));
    dir.Write("level-130.swp", std::string(0x20000, '\0'));
}

TEST(VerifyCommand, ExitCodeTellsWhetherErrorsWereFound) {
    test::TempDir dir;
    WriteLevel(dir, true);
    auto clean = test::RunCli(dir.Path(), "verify level.scn");
    EXPECT_EQ(clean.exitCode, 0) << clean.output;
    EXPECT_NE(clean.output.find("  Verifying values...\n  Verifying PID...\n"), std::string::npos)
        << clean.output;
    EXPECT_TRUE(clean.out.ends_with("Finished verification.\n")) << clean.output;

    WriteLevel(dir, false);
    // The file on disk is level.scn, so this run also shows that the name is found whatever the
    // case of its letters.
    auto flawed = test::RunCli(dir.Path(), "verify LEVEL.SCN");
    EXPECT_EQ(flawed.exitCode, 1) << flawed.output;
    EXPECT_NE(flawed.output.find("ERROR: No class CSky found\n"), std::string::npos);
}

TEST(VerifyCommand, RefusedLevelExitsWithoutVerifying) {
    test::TempDir dir;
    WriteLevel(dir, true);
    ASSERT_EQ(chmod(dir.File("level.scn").c_str(), 0444), 0);
    auto readOnly = test::RunCli(dir.Path(), "verify level.scn");
    EXPECT_EQ(readOnly.exitCode, 4) << readOnly.output;
    EXPECT_NE(readOnly.output.find("is read-only, cannot save level."), std::string::npos);
    EXPECT_EQ(readOnly.output.find("Verifying"), std::string::npos);

    // Write permission comes back first, so that the second refusal can only stem from the deleted
    // texture directory.
    ASSERT_EQ(chmod(dir.File("level.scn").c_str(), 0644), 0);
    std::remove(dir.File("level-130.pid").c_str());
    auto missing = test::RunCli(dir.Path(), "verify level.scn");
    EXPECT_EQ(missing.exitCode, 4) << missing.output;
    EXPECT_NE(missing.output.find("does not exist, cannot load level."), std::string::npos);
}

} // namespace
} // namespace ardunel
