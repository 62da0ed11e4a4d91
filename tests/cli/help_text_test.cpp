/*
 * Runs the command-line tool in a temporary directory and checks the text it prints for --help and
 * for mistyped names. Both tests walk a table: the first looks for argument names and the closing
 * sections in each subcommand's help, the second for a suggestion in the error text. The typo
 * cases name models and levels that the test never creates, so the usage error has to come without
 * them.
 */
#include "cli_runner.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <regex>

namespace ardunel {
namespace {

// Each subcommand's help names its file and directory arguments so, and ends with its examples
// and exit codes.
TEST(HelpText, NamesFilesAndDirectoriesAndEndsWithExamplesAndExitCodes) {
    test::TempDir dir;
    struct Case {
        const char* subcommand;
        // Each string pairs an argument's name with its kind and may stand anywhere in the help.
        // "FILE FILE" is thus an argument named FILE that takes a file.
        std::vector<const char*> shown;
    } cases[] = {
        {"verify", {"LEVEL.scn FILE", "--report FILE", "--installed-dir DIR"}},
        {"import", {"LEVEL.scn FILE", "MODEL_FILE FILE", "--backup-dir DIR", "--report FILE"}},
        {"update-swp", {"LEVEL.scn FILE", "TEXTURE_DIR DIR", "--backup-dir DIR"}},
        {"extract", {"LEVEL.scn FILE", "-o FILE"}},
        {"restore", {"LEVEL.scn FILE", "--backup-dir DIR"}},
        {"dump", {"FILE FILE"}},
        {"convert-texture", {"IN FILE", "OUT.bmp FILE", "--palette-of FILE"}},
        {"resave", {"IN.grf FILE", "OUT.grf FILE"}},
        {"pages", {"LEVEL.scn FILE", "-o DIR"}},
        {"stats", {"LEVEL.scn FILE", "--installed-dir DIR"}},
    };
    for (const Case& c : cases) {
        auto help = test::RunCli(dir.Path(), std::string(c.subcommand) + " --help");
        EXPECT_EQ(help.exitCode, 0) << help.output;
        for (const char* shown : c.shown)
            EXPECT_NE(help.out.find(shown), std::string::npos) << c.subcommand << ": " << shown;
        // Only --replace-textures takes free text (yes or no).
        std::regex text(R"(\bTEXT\b)");
        for (auto it = std::sregex_iterator(help.out.begin(), help.out.end(), text);
             it != std::sregex_iterator(); ++it) {
            // With no line break before the match, rfind gives npos and adding 1 wraps to 0, the
            // start of the text. On a last line without a break, the length passed to substr is
            // too large and is cut at the end of the text.
            size_t lineStart = help.out.rfind('\n', static_cast<size_t>(it->position())) + 1;
            std::string line =
                help.out.substr(lineStart, help.out.find('\n', lineStart) - lineStart);
            EXPECT_NE(line.find("--replace-textures"), std::string::npos)
                << c.subcommand << ": " << line;
        }
        // The leading line break ties the heading to the start of a line, and the first example
        // has to call this very subcommand.
        size_t examples = help.out.find("\nExamples:\n  ardunel-cli " + std::string(c.subcommand));
        size_t codes = help.out.find("\nExit codes:\n  0  ");
        ASSERT_NE(examples, std::string::npos) << help.out;
        // Fatal because the code below does arithmetic on the position: npos plus the heading's 13
        // characters would wrap to 12 and cut the tail at a wrong place.
        ASSERT_NE(codes, std::string::npos) << help.out;
        EXPECT_LT(examples, codes);
        EXPECT_NE(help.out.find("\n  2  the command line was wrong\n", codes), std::string::npos);
        // Nothing but exit codes follows their heading.
        std::string tail = help.out.substr(codes + std::string("\nExit codes:\n").size());
        // regex_match must cover the whole tail, so each line needs two spaces, one digit, two
        // more spaces and some text. A description wrapped onto a second line fails, while one
        // blank line at the end is allowed.
        EXPECT_TRUE(std::regex_match(tail, std::regex(R"((  [0-9]  [^\n]+\n)+\n?)")))
            << c.subcommand << ":\n"
            << tail;
    }
}

// A mistyped subcommand or option is named with the one meant beside CLI11's error; the exit
// code stays that of a usage error.
TEST(HelpText, SuggestsTheNearestNameForATypo) {
    test::TempDir dir;
    // The table mixes lost letters ("verfy"), swapped ones ("improt") and added ones
    // ("convert-textures"). In the case with --log, the value run.log stands before the subcommand
    // and must not be taken for it.
    struct Case {
        const char* arguments;
        const char* suggestion; // nullptr: none is near enough
    } cases[] = {
        {"verfy x.scn", "\"verfy\" is no subcommand; did you mean \"verify\"?"},
        {"improt x.scn crate.3ds", "did you mean \"import\"?"},
        {"update-spw x.scn textures", "did you mean \"update-swp\"?"},
        {"stat x.scn", "did you mean \"stats\"?"},
        {"--log run.log convert-textures a.png b.bmp", "did you mean \"convert-texture\"?"},
        {"update-swp x.scn textures --dry-rn",
         "\"--dry-rn\" is no option of update-swp; did you mean \"--dry-run\"?"},
        {"verify x.scn --stirct", "did you mean \"--strict\"?"},
        {"verify --jsn", "did you mean \"--json\"?"}, // the level is missing too
        {"import x.scn crate.3ds --replace-texture=yes", "did you mean \"--replace-textures\"?"},
        {"--verbos verify x.scn", "did you mean \"--verbose\"?"},
        {"pages x.scn -o out --no-outlines", "did you mean \"--no-outline\"?"},
        {"frobnicate x.scn", nullptr},
        {"verify x.scn --zzzzzz", nullptr},
        {"verify x.scn y.scn", nullptr},
        {"dump x.grf -j", nullptr},
    };
    for (const Case& c : cases) {
        auto result = test::RunCli(dir.Path(), c.arguments);
        // The code is 2 for each case, with or without a suggestion.
        EXPECT_EQ(result.exitCode, 2) << c.arguments << "\n" << result.output;
        EXPECT_NE(result.err.find("Run with --help for more information."), std::string::npos)
            << c.arguments << "\n"
            << result.err;
        // Names far from any known one, a surplus argument and the short option -j must bring no
        // guess at all.
        if (c.suggestion == nullptr)
            EXPECT_EQ(result.err.find("did you mean"), std::string::npos) << c.arguments << "\n"
                                                                          << result.err;
        else
            EXPECT_NE(result.err.find(c.suggestion), std::string::npos) << c.arguments << "\n"
                                                                        << result.err;
    }
}

} // namespace
} // namespace ardunel
