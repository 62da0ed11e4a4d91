/*
 * Builds a small one-mesh level for each case, with one sound texture entry and perhaps a damaged
 * second one, and runs the stats command on it twice, as text and with --json. Both runs read the
 * same files and must agree on the exit code, the used bytes and the damaged entry. Expected ids
 * come from the mesh's materials, so they are worked out before the mesh is handed to the level.
 */
#include "cli_runner.h"
#include "formats/textures/texture_id.h"
#include "support/texture_level.h"
#include "support/texture_pages_fixture.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>

namespace ardunel {
namespace {

using nlohmann::json;
using test::Entry;
using test::kBlock;

// Prefix, eight digits and terminator take 11 of the 16 bytes; id 77 becomes 0x0000004D, the
// zero-padded form that the text report is matched against.
std::string Hex(TextureId id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}

// A damaged texture entry leaves the level's counts readable: they are printed, the entry is
// named with what is wrong with it, and the run still fails.
TEST(StatsCommand, CountsADamagedLevelAndNamesTheEntriesItCannotDraw) {
    struct Case {
        const char* what;
        std::optional<PidEntry> damaged; // entry 1, named "broken.bmp" unless its id is set
        size_t swpSize;
        int64_t usedBytes;  // the sound 64 x 64 entry and what exists of the damaged one
        std::string reason; // empty for a sound level
    };
    // Starts from a valid pitch of 512 and lowers it below the width of 64, so rows would overlap.
    // The entry must add nothing to the used bytes.
    PidEntry badPitch = Entry(0, 64, 4, 512, 0, 0);
    badPitch.pitch = 32;
    // An entry ends at offset + (height - 1) * pitch + width. The second case ends at 123376 + 15
    // * 512 + 16 = 131072, one byte more than the pages hold, so 255 of its 256 bytes count. The
    // third ends 8 + 512 + 16 = 536 bytes past the block and has no byte inside it, so only the
    // sound entry's 4096 count.
    const Case cases[] = {
        {"sound", std::nullopt, kBlock, 4096, ""},
        {"one byte past", Entry(240 * 512 + 496, 16, 16, 512, 0, 0), kBlock - 1, 4096 + 255,
         "runs 1 byte past the end of the pages"},
        {"starts past, unnamed", Entry(kBlock + 8, 16, 2, 512, 0, 77), kBlock, 4096,
         "runs 536 bytes past the end of the pages"},
        {"pitch below width", badPitch, kBlock, 4096,
         "has sides 64 x 4 and pitch 32, which no texture has"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto mesh = test::TexturedMesh("a", {{"wall.bmp", "", ""}, {"broken.bmp", "", ""}});
        const TextureId broken = MaterialTextureId(*mesh, mesh->materials[1]);
        test::TextureLevel::Options options;
        options.directory.palettes = {test::Palette(256, 1)};
        options.directory.entries = {
            Entry(0, 64, 64, 512, 0, MaterialTextureId(*mesh, mesh->materials[0]))};
        // An id of 0 stands for "use the second material's id", which lets the report find the
        // name broken.bmp. The id 77 is kept and belongs to no material, so that entry must be
        // reported without a name.
        if (c.damaged) {
            options.directory.entries.push_back(*c.damaged);
            if (c.damaged->id == 0)
                options.directory.entries.back().id = broken;
        }
        // Read after the replacement above, so it is the id that the level is written with. In the
        // sound case it is the first entry's id and is not checked.
        const TextureId id = options.directory.entries.back().id;
        options.swpSize = c.swpSize;
        options.withSpz = false;
        std::vector<std::unique_ptr<Mesh>> meshes;
        meshes.push_back(std::move(mesh));
        test::TextureLevel level(std::move(meshes), options);
        const int exitCode = c.reason.empty() ? 0 : 1;

        test::CliResult text = test::RunCli(level.Dir().Path(), "stats level.scn");
        EXPECT_EQ(text.exitCode, exitCode) << text.output;
        for (const std::string& line :
             {std::string("Meshes: 1\nInstances: 1\nFaces: 2\nMaterials: 2\n"),
              "Textures: " + std::to_string(options.directory.entries.size()) + "\n",
              "Texture space: 2 pages, " + std::to_string(c.usedBytes) + " bytes used"})
            EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
        if (c.reason.empty()) {
            EXPECT_EQ(text.out.find("Damaged"), std::string::npos) << text.out;
        } else {
            const std::string name = id == broken ? "\"broken.bmp\" " : "";
            EXPECT_NE(text.out.find("Damaged texture entries: 1\n  Entry 1 " + name + "(id " +
                                    Hex(id) + "): " + c.reason),
                      std::string::npos)
                << text.out;
            EXPECT_NE(text.err.find("\"./level-130.pid\" has 1 entry that cannot be drawn whole"),
                      std::string::npos)
                << text.err;
        }

        test::CliResult report = test::RunCli(level.Dir().Path(), "stats level.scn --json");
        EXPECT_EQ(report.exitCode, exitCode) << report.output;
        // Only standard output is parsed, since messages on the error stream are no part of the
        // JSON. Without exceptions a syntax error gives a discarded value, which the next line
        // turns into a test failure that shows the text.
        json stats = json::parse(report.out, nullptr, /*allow_exceptions=*/false);
        ASSERT_FALSE(stats.is_discarded()) << report.out;
        EXPECT_EQ(stats["meshes"], 1);
        EXPECT_EQ(stats["textureSpace"]["usedBytes"], c.usedBytes);
        const json& damaged = stats["damagedEntries"];
        // Has to stop the test on a mismatch, because indexing a const array past its end below
        // would be undefined.
        ASSERT_EQ(damaged.size(), c.reason.empty() ? 0u : 1u);
        if (!c.reason.empty()) {
            EXPECT_EQ(damaged[0]["entry"], 1);
            EXPECT_EQ(damaged[0]["id"], id);
            EXPECT_EQ(damaged[0]["name"], id == broken ? "broken.bmp" : "");
            EXPECT_TRUE(damaged[0]["reason"].get<std::string>().starts_with(c.reason))
                << damaged[0];
        }
    }
}

} // namespace
} // namespace ardunel
