/*
 * Checks the two manual pages against what the program itself reports. The pages are read as raw
 * roff text and searched for exact strings, so spacing, font marks and line breaks count. For the
 * command line page, the expected options come from running each listed subcommand with --help,
 * while exit codes and examples come from the ProgramHelp and SubcommandHelp tables. A last test
 * passes both pages through groff when the machine has it.
 */
#include "cli/command_help.h"
#include "cli_runner.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>

namespace ardunel {
namespace {

// Kept by hand: a subcommand absent from this list gets no check of its manual section.
const char* const kSubcommands[] = {"verify", "import", "update-swp", "extract",         "restore",
                                    "dump",   "pages",  "stats",      "convert-texture", "resave"};

std::string ManPage(const char* name) {
    return test::ReadFileText(std::string(ARDUNEL_CLI_DOCS_DIR "/") + name);
}

// An option's name as the manual writes it, its dashes minus signs.
std::string InRoff(const std::string& name) {
    // The replacement text is a backslash and a dash, so "update-swp" becomes "update\-swp". Names
    // must pass through here before a search, or one with a dash is not found.
    return std::regex_replace(name, std::regex("-"), "\\-");
}

// The part of the manual from the subsection of `subcommand` to the next heading.
std::string SectionOf(const std::string& page, const std::string& subcommand) {
    // The closing \fR ends the match at the full name, so a longer name with the same beginning is
    // not taken for it.
    size_t begin = page.find(".SS \"\\fB" + InRoff(subcommand) + "\\fR");
    if (begin == std::string::npos)
        return "";
    // "\n.S" stops at .SS and .SH alike. For the last section the search gives npos, and the
    // oversized length makes substr run to the end of the page.
    size_t end = page.find("\n.S", begin + 1);
    return page.substr(begin, end - begin);
}

// The option names a --help text lists ("-o", "--json"), as CLI11 writes them at the start of
// its lines.
std::vector<std::string> OptionsOfHelp(const std::string& help) {
    std::vector<std::string> names;
    // Exactly two spaces must come before the dash, which keeps out wrapped description lines
    // indented further. "  -o, --output" gives "-o" from group 1 and "--output" from group 3; "
    // --json" fills group 1 alone.
    std::regex option(R"(^  (-[A-Za-z0-9]|--[a-z][-a-z]*)(, ?(--[a-z][-a-z]*))?)");
    std::istringstream lines(help);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (!std::regex_search(line, match, option))
            continue;
        names.push_back(match[1]);
        if (match[3].matched)
            names.push_back(match[3]);
    }
    return names;
}

TEST(ManPage, HasTheSectionsOfAManualPage) {
    std::string cli = ManPage("ardunel-cli.1");
    EXPECT_TRUE(cli.starts_with(".TH ARDUNEL\\-CLI 1 ")) << cli.substr(0, 80);
    for (const char* section : {".SH NAME\nardunel\\-cli \\- ", "\n.SH SYNOPSIS\n",
                                "\n.SH DESCRIPTION\n", "\n.SH OPTIONS\n", "\n.SH SUBCOMMANDS\n",
                                "\n.SH EXIT STATUS\n", "\n.SH EXAMPLES\n", "\n.SH SEE ALSO\n"})
        EXPECT_NE(cli.find(section), std::string::npos) << section;
    // The newline after the code keeps 1 from matching an entry for 10.
    for (const ExitCodeMeaning& exit : ProgramHelp().exitCodes)
        EXPECT_NE(cli.find(".TP\n.B " + std::to_string(exit.code) + "\n"), std::string::npos);

    std::string desktop = ManPage("ardunel.1");
    EXPECT_TRUE(desktop.starts_with(".TH ARDUNEL 1 ")) << desktop.substr(0, 80);
    for (const char* section :
         {"\n.SH NAME\nardunel \\- ", "\n.SH SYNOPSIS\n", "\n.SH DESCRIPTION\n", "\n.SH OPTIONS\n",
          "\n.SH FILES\n", "Ardunel.ini", "\n.SH SEE ALSO\n"})
        EXPECT_NE(desktop.find(section), std::string::npos) << section;
}

// Every option a subcommand's --help lists is in that subcommand's part of the manual, and the
// program's own options are in OPTIONS.
TEST(ManPage, ListsEveryOptionTheHelpLists) {
    std::string page = ManPage("ardunel-cli.1");
    test::TempDir dir;
    for (const char* subcommand : kSubcommands) {
        std::string section = SectionOf(page, subcommand);
        ASSERT_FALSE(section.empty()) << subcommand;
        auto help = test::RunCli(dir.Path(), std::string(subcommand) + " --help");
        std::vector<std::string> names = OptionsOfHelp(help.out);
        // Without this, a help text that yields no names would let the loop below pass without
        // checking anything.
        EXPECT_GT(names.size(), 1u) << help.out;
        for (const std::string& name : names)
            EXPECT_NE(section.find("\\fB" + InRoff(name) + "\\fR"), std::string::npos)
                << subcommand << " " << name;
        for (const CommandExample& example : SubcommandHelp(subcommand).examples)
            EXPECT_NE(section.find(InRoff(std::string(example.command))), std::string::npos);
    }
    size_t options = page.find("\n.SH OPTIONS\n");
    // Searching from options + 1 steps over the OPTIONS heading itself, so the cut ends at the
    // next .SH.
    std::string programSection = page.substr(options, page.find("\n.SH ", options + 1) - options);
    auto help = test::RunCli(dir.Path(), "--help");
    for (const std::string& name : OptionsOfHelp(help.out))
        EXPECT_NE(programSection.find("\\fB" + InRoff(name) + "\\fR"), std::string::npos) << name;
}

// groff reads both pages without a warning, where it is installed.
TEST(ManPage, FormatsWithoutWarnings) {
    if (std::system("command -v groff >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "groff is not installed";
    test::TempDir dir;
    for (const char* page : {"ardunel-cli.1", "ardunel.1"}) {
        // -ww turns on groff's warnings, and -P hands -bcou to the terminal driver, which then
        // leaves out overstriking and colour escapes. Otherwise a bold SYNOPSIS could be split by
        // control characters and the search would miss it.
        auto result = test::RunShell(dir.Path(), std::string("groff -man -Tascii -P-bcou -ww '") +
                                                     ARDUNEL_CLI_DOCS_DIR + "/" + page + "'");
        EXPECT_EQ(result.exitCode, 0) << result.err;
        // A warning need not change groff's exit code, so the error stream has to be empty too.
        EXPECT_EQ(result.err, "") << page;
        EXPECT_NE(result.out.find("SYNOPSIS"), std::string::npos) << page;
    }
}

} // namespace
} // namespace ardunel
