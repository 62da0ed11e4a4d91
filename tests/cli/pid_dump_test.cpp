/*
 * Runs the dump subcommand on texture directories written to a temporary folder and checks its
 * text output, its JSON output and its exit codes for unreadable input. Both successful tests
 * write the same sample with WritePid and read it back through the command line, so they cover the
 * writer and the dump together.
 */
#include "cli_runner.h"
#include "formats/textures/pid_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace ardunel {
namespace {

// Two textures share one palette, and a packing record follows as a third entry. A dump therefore
// counts 3 entries in the header but lists 2.
PidDirectory SampleDirectory() {
    PidDirectory directory;
    directory.primarySize = 0x400000;
    directory.primaryUsed = 0x60000;
    FindOrAddPalette(directory, std::vector<uint8_t>{1, 2, 3, 0, 4, 5, 6, 0});
    PidEntry full;
    full.swpOffset = 0x40000;
    full.width = 32;
    full.height = 32;
    full.pitch = 512;
    full.bitsPerPixel = 8;
    full.transparency = 8;
    full.paletteIndex = 0;
    full.id = 0xDEADBEEF;
    PidEntry smaller = full;
    // 32 bytes to the right of the first texture in the same 512-byte rows, just past its 32
    // one-byte pixels.
    smaller.swpOffset = 0x40020;
    smaller.width = smaller.height = 16;
    // 0x0B100000 + 0x4000 + 0x10 gives 0x0B104010, the value the text dump must show.
    smaller.mipInfo = (0x0B1u << 20) | (16 << 10) | 16;
    smaller.occlusion = 0x02000000;
    directory.entries = {full, smaller, MakePackingRecord(0x40000, 2)};
    return directory;
}

TEST(PidDump, ShowsHeaderPalettesEntriesAndPackingRecord) {
    test::TempDir dir;
    ASSERT_TRUE(WritePid(SampleDirectory(), dir.File("level-130.pid")));
    auto result = test::RunCli(dir.Path(), "dump level-130.pid");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    for (const char* expected :
         {"version 0x130", "3 entries", "ends at 0x00400000, used up to 0x00060000", "Palettes: 1",
          "2 colours, key 0x00000000, tag 0x0B1", "Entries: 2",
          "id 0xDEADBEEF, offset 0x00040000, 32x32, pitch 512, 8 bpp, palette 0, mipInfo "
          "0x00000000, transparent",
          "mipInfo 0x0B104010, transparent, occluding",
          "Packing record: first page at 0x00040000, 2 pages"}) {
        EXPECT_NE(result.output.find(expected), std::string::npos) << expected << "\n"
                                                                   << result.output;
    }
}

TEST(PidDump, WritesJson) {
    test::TempDir dir;
    ASSERT_TRUE(WritePid(SampleDirectory(), dir.File("Level-130.PID")));
    auto result = test::RunCli(dir.Path(), "dump Level-130.PID --json");
    ASSERT_EQ(result.exitCode, 0) << result.output;
    auto json = nlohmann::json::parse(result.output);
    EXPECT_EQ(json["header"]["primarySize"], 0x400000);
    EXPECT_EQ(json["palettes"][0]["tag"], 0x0B1);
    ASSERT_EQ(json["entries"].size(), 2u);
    EXPECT_EQ(json["entries"][1]["mipInfo"], (0x0B1u << 20) | (16 << 10) | 16);
    EXPECT_EQ(json["packingRecord"]["pages"], 2);
}

TEST(PidDump, FileThatIsNoTextureDirectoryFails) {
    test::TempDir dir;
    // The explicit length 9 keeps the two zero bytes; without it the string would end after
    // "\x30\x01".
    dir.Write("broken-130.pid", std::string("\x30\x01\0\0short", 9));
    auto result = test::RunCli(dir.Path(), "dump broken-130.pid");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("is not a texture directory"), std::string::npos);
    EXPECT_EQ(test::RunCli(dir.Path(), "dump missing-130.pid").exitCode, 1);
}

} // namespace
} // namespace ardunel
