/*
 * Holds the shell completion scripts against the command line the program really builds, so that
 * an option added to one and not to the other fails a test. The bash script is run: Complete
 * sources it in a real bash, sets the completion variables and returns the sorted offers. The zsh
 * script is only searched as text, with EntryNames looking for each option in the part of the
 * script where it belongs. Both take the expected names from the CLI::App through OptionNames.
 */
#include "cli/command_line.h"
#include "cli_runner.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <sstream>

namespace ardunel {
namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// What the bash completion script offers for `words`, the last being the word under the cursor,
// with `directory` as the current directory.
std::vector<std::string> Complete(const std::string& directory,
                                  const std::vector<std::string>& words) {
    // Bash puts the command itself at index 0 of COMP_WORDS, so the last of n words has index n,
    // which is what COMP_CWORD gets. For {"verify", "l"} the array has three entries and
    // COMP_CWORD is 2.
    std::string array = "ardunel-cli";
    for (const std::string& word : words)
        array += " '" + word + "'";
    std::string script = "source '" ARDUNEL_CLI_DOCS_DIR "/ardunel-cli.bash' && COMP_WORDS=(" +
                         array + ") && COMP_CWORD=" + std::to_string(words.size()) +
                         " && _ardunel_cli && printf '%s\\n' \"${COMPREPLY[@]}\"";
    // The script goes to bash on standard input, so that no quoting of it is needed.
    auto result = test::RunShell(directory, "bash --norc --noprofile -s", script);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> offered = Lines(result.out);
    // With nothing to offer, printf still prints one empty line; dropping it makes that case an
    // empty list.
    std::erase(offered, "");
    // Callers compare with sorted lists or use binary_search, so the order of the offers is not
    // tested.
    std::sort(offered.begin(), offered.end());
    return offered;
}

// CLI11 keeps the names without their dashes, so they are put back here to match what a user
// types.
std::vector<std::string> OptionNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::Option* option : app.get_options()) {
        for (const std::string& name : option->get_snames())
            names.push_back("-" + name);
        for (const std::string& name : option->get_lnames())
            names.push_back("--" + name);
    }
    return names;
}

TEST(BashCompletion, OffersEverySubcommandAndEveryOptionOfEach) {
    CommandLineOptions options;
    CommandLine commandLine = BuildCommandLine(options);
    const CLI::App& app = *commandLine.app;
    test::TempDir dir;

    std::vector<std::string> subcommands;
    // Called without a filter, get_subcommands returns just the subcommands that were parsed,
    // which would be none here; a filter that accepts everything gives all that are defined.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; }))
        subcommands.push_back(command->get_name());
    std::sort(subcommands.begin(), subcommands.end());
    EXPECT_EQ(Complete(dir.Path(), {""}), subcommands);

    std::vector<std::string> programOptions = OptionNames(app);
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        std::vector<std::string> offered = Complete(dir.Path(), {command->get_name(), "-"});
        std::vector<std::string> expected = OptionNames(*command);
        // The program's own options must be offered after a subcommand as well. Offers beyond the
        // expected ones do not fail this check.
        expected.insert(expected.end(), programOptions.begin(), programOptions.end());
        for (const std::string& name : expected)
            EXPECT_TRUE(std::binary_search(offered.begin(), offered.end(), name))
                << command->get_name() << " does not offer " << name;
    }
}

// Values and positional arguments: a file, a directory or one of a few words, found after the
// values of options that take one.
TEST(BashCompletion, CompletesArgumentsByWhatTheyAre) {
    // Three names begin with "l", two files and one directory, so the same prefix shows whether
    // files or only directories are offered. Writing lemons/.keep is what makes the directory.
    test::TempDir dir;
    dir.Write("level.scn", "");
    dir.Write("lamp.tpm", "");
    dir.Write("textures/wood.bmp", "");
    dir.Write("lemons/.keep", "");
    using Words = std::vector<std::string>;
    // The second positional of update-swp is a directory, so "l" gives only "lemons" there, while
    // verify offers the files too. In the case with "--scale 2", the 2 must be skipped as the
    // option's value. The last case expects no offers, because a free number cannot be completed.
    struct Case {
        Words words;
        Words offered;
    } cases[] = {
        {{"up"}, {"update-swp"}},
        {{"verify", "l"}, {"lamp.tpm", "level.scn", "lemons"}},
        {{"update-swp", "level.scn", "l"}, {"lemons"}},
        {{"update-swp", "level.scn", "t"}, {"textures"}},
        {{"import", "level.scn", "lamp.tpm", "--replace-textures", ""}, {"no", "yes"}},
        {{"pages", "level.scn", "-o", "l"}, {"lemons"}},
        {{"extract", "level.scn", "Lamp", "-o", "la"}, {"lamp.tpm"}},
        {{"--log", "run.log", "verify", "--js"}, {"--json"}},
        {{"--log", "l"}, {"lamp.tpm", "level.scn", "lemons"}},
        {{"import", "--scale", "2", "level.scn", "--dir", "lam"}, {"lamp.tpm"}},
        {{"stats", "--installed-dir", "t"}, {"textures"}},
        {{"extract", "level.scn", "--max-problems", ""}, {}},
    };
    for (const Case& c : cases) {
        Words expected = c.offered;
        std::sort(expected.begin(), expected.end());
        std::string line;
        for (const std::string& word : c.words)
            line += " " + word;
        EXPECT_EQ(Complete(dir.Path(), c.words), expected) << "ardunel-cli" << line;
    }
}

// Whether an _arguments entry of `text` names the option `name`: '--json[...]' or
// '(-v --verbose)'{-v,--verbose}'[...]'.
bool EntryNames(const std::string& text, const std::string& name) {
    // The character after the name is part of each pattern, so a longer option that merely begins
    // with `name` does not count as a match.
    return text.find("'" + name + "[") != std::string::npos ||
           text.find("{" + name + ",") != std::string::npos ||
           text.find("," + name + "}") != std::string::npos;
}

// zsh is not needed to build; the script is checked for naming the program's options among the
// global ones, and each subcommand's other options in that subcommand's block.
TEST(ZshCompletion, NamesEveryOptionInItsSubcommandsBlock) {
    std::string script = test::ReadFileText(ARDUNEL_CLI_DOCS_DIR "/_ardunel-cli");
    ASSERT_TRUE(script.starts_with("#compdef ardunel-cli\n"));
    CommandLineOptions options;
    CommandLine commandLine = BuildCommandLine(options);
    // The global part runs from the start of the script to the first line that holds only a
    // parenthesis indented by four spaces.
    std::string global = script.substr(0, script.find("\n    )\n"));
    std::vector<std::string> programOptions = OptionNames(*commandLine.app);
    for (const std::string& name : programOptions)
        EXPECT_TRUE(EntryNames(global, name)) << name;
    for (const CLI::App* command :
         commandLine.app->get_subcommands([](const CLI::App*) { return true; })) {
        // A subcommand's block starts at its case label, indented by eight spaces, and ends at the
        // next ";;". A change to the script's indentation therefore has to be made here too.
        size_t begin = script.find("\n        " + command->get_name() + ")\n");
        // Must stop the test, because substr throws when it starts at npos.
        ASSERT_NE(begin, std::string::npos) << command->get_name();
        std::string block = script.substr(begin, script.find(";;", begin) - begin);
        for (const std::string& name : OptionNames(*command))
            if (std::find(programOptions.begin(), programOptions.end(), name) ==
                programOptions.end())
                EXPECT_TRUE(EntryNames(block, name)) << command->get_name() << " " << name;
        // Besides its block, each subcommand needs an entry in the list of names with
        // descriptions, written as 'name:description'.
        EXPECT_NE(script.find("'" + command->get_name() + ":"), std::string::npos);
    }
}

} // namespace
} // namespace ardunel
