/*
 * Checks the `stats` command against other views of the same level. The first test recounts
 * meshes, faces, materials and classes from the JSON of `dump`, and textures and palettes from the
 * PID file, then compares the totals. The second takes the JSON of `stats` as given and looks for
 * the same numbers in its text output, so it relies on the first for their being right.
 */
#include "cli_runner.h"
#include "formats/textures/pid_reader.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

using nlohmann::json;

const std::string kSampleDir = ARDUNEL_SAMPLE_DIR;

// Returns a discarded value, not an exception, when the output is not JSON. Callers must test
// is_discarded() before they index the result. The exit code is only EXPECTed because ASSERT
// cannot be used in a function that returns a value.
json RunJson(const std::string& arguments) {
    test::TempDir start;
    test::CliResult result = test::RunCli(start.Path(), arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return json::parse(result.output, nullptr, /*allow_exceptions=*/false);
}

TEST(SampleStats, CountsWhatTheDumpAndTheTextureDirectoryShow) {
    // The two commands are given different files of the level, the SCN here and the GRF below, and
    // must still agree.
    json stats = RunJson("stats '" + kSampleDir + "/level/sample.scn' --json");
    json dump = RunJson("dump '" + kSampleDir + "/level/sample.grf' --json");
    ASSERT_FALSE(stats.is_discarded());
    ASSERT_FALSE(dump.is_discarded());

    size_t faces = 0;
    size_t materials = 0;
    std::map<std::string, size_t> classes;
    for (const json& mesh : dump["meshes"]) {
        faces += mesh["faces"].get<size_t>();
        materials += mesh["materials"].size();
        const json& values = mesh["values"];
        // The null test has to come first, since reading "type" from a null value throws. Meshes
        // skipped here count towards no class.
        if (values.is_null() || values["type"] != "group")
            continue;
        // Stays empty when the group has no "Class" member, and such groups are counted together
        // under the empty name. If there are several, the first one decides.
        std::string className;
        for (const json& member : values["members"])
            if (member["name"] == "Class") {
                className = member.value("value", "");
                break;
            }
        ++classes[className];
    }
    EXPECT_EQ(stats["meshes"], dump["meshes"].size());
    EXPECT_EQ(stats["instances"], dump["instances"].size());
    EXPECT_EQ(stats["faces"], faces);
    EXPECT_EQ(stats["materials"], materials);
    // Collected in a map so that the order in which the classes are listed does not matter.
    std::map<std::string, size_t> statsClasses;
    for (const json& count : stats["classes"])
        statsClasses[count["class"]] = count["groups"];
    EXPECT_EQ(statsClasses, classes);

    PidDirectory directory;
    ASSERT_TRUE(ReadPid(directory, kSampleDir + "/level/sample-130.pid"));
    // Each entry with the same ID is one mip level: three entries under one ID make one texture
    // with 3 levels. Packing records are not textures and would spoil both counts.
    std::map<uint32_t, int> levels;
    for (const PidEntry& entry : directory.entries)
        if (!IsPackingRecord(entry))
            ++levels[entry.id];
    ASSERT_EQ(stats["textures"].size(), levels.size());
    for (const json& texture : stats["textures"]) {
        // An ID the directory does not have looks up as 0 levels, so a made-up texture that claims
        // any fails.
        EXPECT_EQ(texture["mipLevels"], levels[texture["id"]]) << texture.dump();
        EXPECT_FALSE(texture["name"].get<std::string>().empty()) << texture.dump();
    }
    EXPECT_EQ(stats["palettes"]["used"], directory.palettes.size());
    EXPECT_EQ(stats["palettes"]["room"], 98);
    const json& space = stats["textureSpace"];
    ASSERT_TRUE(space.is_object());
    // Used and free bytes must fill the pages exactly: two pages have to add up to 131072.
    EXPECT_EQ(space["usedBytes"].get<int64_t>() + space["freeBytes"].get<int64_t>(),
              space["pages"].get<int64_t>() * 65536);
}

TEST(SampleStats, TheTextSaysWhatTheJsonSays) {
    json stats = RunJson("stats '" + kSampleDir + "/level/sample.scn' --json");
    ASSERT_FALSE(stats.is_discarded());
    test::TempDir start;
    test::CliResult result =
        test::RunCli(start.Path(), "stats '" + kSampleDir + "/level/sample.scn'");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    // A key that is missing becomes null here, and get() throws on it, so it cannot pass as 0.
    auto number = [&](const char* key) { return std::to_string(stats[key].get<size_t>()); };
    const json& first = stats["textures"][0];
    // The newlines at both ends pin the whole line; without the last one "Meshes: 1" would also be
    // found in "Meshes: 12". Only the first texture is looked for, and its line may go on after
    // "mip levels".
    std::vector<std::string> lines = {
        "\nMeshes: " + number("meshes") + "\n",
        "\nInstances: " + number("instances") + "\n",
        "\nFaces: " + number("faces") + "\n",
        "\nTextures: " + std::to_string(stats["textures"].size()) + "\n",
        "\nPalettes: " + std::to_string(stats["palettes"]["used"].get<size_t>()) + " of 98\n",
        "  " + first["name"].get<std::string>() + ": " + std::to_string(first["width"].get<int>()) +
            " x " + std::to_string(first["height"].get<int>()) + ", " +
            std::to_string(first["mipLevels"].get<int>()) + " mip levels",
    };
    for (const json& count : stats["classes"]) {
        const std::string className = count["class"];
        // The text shows the empty class name of the JSON as "(no class)".
        lines.push_back("  " + (className.empty() ? "(no class)" : className) + ": " +
                        std::to_string(count["groups"].get<size_t>()) + "\n");
    }
    for (const std::string& line : lines)
        EXPECT_NE(result.output.find(line), std::string::npos) << line << result.output;
}

} // namespace
} // namespace ardunel
