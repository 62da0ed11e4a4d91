/*
 * Reads a CLI11 application into plain structures that the generators of documents can use.
 * DescribeCommandLine takes the program's own options first and then goes through the subcommands;
 * Describe handles one option and ReadValue works out what kind of value it takes. The kind is not
 * stored in CLI11, so it is derived from the text of the type name, and the names FILE and DIR
 * therefore carry meaning.
 */
#include "command_line_description.h"

namespace ardunel::docs {
namespace {

// CLI11 shows a value's name followed by its checks' descriptions ("TEXT:{yes,no}"); a check
// that admits a few words names them in braces.
void ReadValue(const CLI::Option& option, OptionDescription& description) {
    std::string type = option.get_type_name();
    // Without a colon, find gives npos and the whole text is the name.
    description.valueName = type.substr(0, type.find(':'));
    size_t open = type.find(":{");
    // If no brace was opened, this search starts at npos and finds nothing either.
    size_t close = type.find('}', open);
    if (open != std::string::npos && close != std::string::npos) {
        // In "TEXT:{yes,no}" open is 4 and close is 12, so six characters from 6 on are taken:
        // "yes,no".
        std::string words = type.substr(open + 2, close - open - 2);
        // The last word has no comma after it, so the end of the text stands in for one; start
        // then moves past the size and ends the loop. For "yes,no" start is 0, 4 and then 7.
        for (size_t start = 0; start <= words.size();) {
            size_t comma = std::min(words.find(',', start), words.size());
            description.choices.push_back(words.substr(start, comma - start));
            start = comma + 1;
        }
        description.kind = ValueKind::Choice;
    } else if (description.valueName == "FILE") {
        // Reached only without a word list, which takes precedence over the name.
        description.kind = ValueKind::File;
    } else if (description.valueName == "DIR" || description.valueName.ends_with("|DIR")) {
        description.kind = ValueKind::Directory;
    } else {
        description.kind = ValueKind::Text;
    }
}

OptionDescription Describe(const CLI::Option& option) {
    OptionDescription description;
    description.help = option.get_description();
    description.required = option.get_required();
    // Names come without their dashes from CLI11, so they are put back here. An argument known
    // only by its place has one bare name.
    if (option.nonpositional()) {
        for (const std::string& name : option.get_snames())
            description.names.push_back("-" + name);
        for (const std::string& name : option.get_lnames())
            description.names.push_back("--" + name);
    } else {
        description.names.push_back(option.get_name());
    }
    // A flag takes no items; it keeps ValueKind::None and an empty value name, which is how the
    // generators recognise it.
    if (option.get_items_expected_max() > 0)
        ReadValue(option, description);
    return description;
}

// Keeps the order in which the options were declared, which for positional arguments is their
// order on the command line. With a null positionals they are left out, as for the program itself.
void DescribeOptions(const CLI::App& app, std::vector<OptionDescription>& options,
                     std::vector<OptionDescription>* positionals) {
    for (const CLI::Option* option : app.get_options()) {
        if (option->nonpositional())
            options.push_back(Describe(*option));
        else if (positionals != nullptr)
            positionals->push_back(Describe(*option));
    }
}

} // namespace

ProgramDescription DescribeCommandLine(const CLI::App& app) {
    ProgramDescription program;
    program.name = app.get_name();
    program.summary = app.get_description();
    program.help = ProgramHelp();
    DescribeOptions(app, program.options, nullptr);
    // With a filter CLI11 returns the declared subcommands; without one it would return only those
    // found by parsing, and no command line needs to have been parsed here.
    for (const CLI::App* command : app.get_subcommands([](const CLI::App*) { return true; })) {
        CommandDescription description;
        description.name = command->get_name();
        description.summary = command->get_description();
        description.help = SubcommandHelp(description.name);
        DescribeOptions(*command, description.options, &description.positionals);
        program.commands.push_back(std::move(description));
    }
    return program;
}

} // namespace ardunel::docs
