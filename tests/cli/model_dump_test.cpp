/*
 * Runs the dump subcommand on small model files written to a temporary directory and checks its
 * exit code and output. One test follows a readable model through the text and JSON forms, the
 * other tries files that give no model.
 */
#include "cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(ModelDump, ShowsWhatAnImportWouldGatherWithTheLoadersMessages) {
    test::TempDir dir;
    dir.Write("tri.tpm", "[geometry]\nv = 0, 0, 0\nv = 1, 0, 0\nv = 0, 1, 0\nt = 0, 0\n"
                         "n = 0, 0, 1\nf = 1, 2, 3, 1, 1, 1, 1, 1, 1, 1\nbroken line\n[objects]\n"
                         "o = \"Tri\", mesh, 0, 0,0,0, 1,2,3, 0,0,0, 2, 1,1, 1,1, 10,20,30\n");
    auto text = test::RunCli(dir.Path(), "dump tri.tpm");
    EXPECT_EQ(text.exitCode, 0) << text.output;
    EXPECT_NE(text.output.find("Mesh Tri: format 2, 3 vertices, 1 faces"), std::string::npos)
        << text.output;
    EXPECT_NE(text.output.find("Instance Tri: mesh Tri, position (1, 2, 3)"), std::string::npos);
    EXPECT_NE(text.output.find("Messages:\nFile: \"tri.tpm\"\nUnrecognised data in line 8\n"),
              std::string::npos)
        << text.output;

    auto json = test::RunCli(dir.Path(), "dump tri.tpm --json");
    EXPECT_EQ(json.exitCode, 0);
    EXPECT_NE(json.output.find("\"messages\""), std::string::npos);
    EXPECT_NE(json.output.find("\"centre\""), std::string::npos);
}

TEST(ModelDump, AModelThatCannotBeLoadedExitsOne) {
    test::TempDir dir;
    dir.Write("broken.3ds", std::string(64, '\x7f'));
    // Damaged and missing models share exit code 1.
    const char* commands[] = {"dump broken.3ds", "dump missing.3ds", "dump missing.tpm"};
    for (const char* command : commands) {
        auto result = test::RunCli(dir.Path(), command);
        EXPECT_EQ(result.exitCode, 1) << command << "\n" << result.output;
    }
}

} // namespace
} // namespace ardunel
