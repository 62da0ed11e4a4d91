#include "cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// The flags are checked before the level is looked at: a number that is refused is a usage
// error (2), an accepted one gets as far as the missing level (4).
TEST(ImportNumberFlags, OnlyFiniteDecimalNumbersAreAccepted) {
    struct Case {
        const char* flags;
        int exitCode;
        const char* says = ""; // part of the refusal
    };
    const Case cases[] = {
        {"--offset nan,0,0", 2},
        {"--offset 0,inf,0", 2},
        {"--offset 0,0,-inf", 2},
        {"--offset 1e999,0,0", 2},
        {"--offset 0x10,0,0", 2},
        {"--offset 0,-0X1p3,0", 2},
        {"--offset ,0,0", 2},
        {"--scale nan", 2},
        {"--scale inf", 2},
        {"--scale -inf", 2},
        {"--scale 1e999", 2},
        {"--scale 0x10", 2},
        {"--scale ''", 2},
        {"--offset 1,-2.5,3e2", 4},
        {"--scale 0.5", 4},
        // A number out of a level's range is told as such, not as no number.
        {"--scale 1e39", 2, "--scale \"1e39\" is too large for a level"},
        {"--scale -1e-50", 2, "--scale \"-1e-50\" is too small for a level"},
        {"--scale 12x", 2, "--scale takes a number, not \"12x\""},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        auto result =
            test::RunCli(dir.Path(), std::string("import missing.scn model.grf --no ") + c.flags);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output;
        EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    }
}

} // namespace
} // namespace ardunel
