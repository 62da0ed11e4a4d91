/*
 * Builds the text of a zsh completion script from a description of a program's command line.
 * ZshCompletion goes over the subcommands once and collects two texts, the list of names with
 * summaries and the branches of a shell case statement, then sets both into a fixed function body.
 * OptionSpec and PositionalSpec each make one single-quoted _arguments entry; Escaped prepares the
 * free text inside it and Action supplies how its value is completed. The result is only returned,
 * so writing it to a file is left to the caller.
 */
#include "zsh_completion.h"

namespace ardunel::docs {
namespace {

// `text` for a part of an _arguments entry inside single quotes: brackets and colons mark the
// entry's fields, so those of a help text are escaped.
std::string Escaped(const std::string& text) {
    // A single quote cannot be escaped inside single quotes, so it closes the string, adds an
    // escaped quote and opens the string again: user's [x] becomes user'\''s \[x\]. A line break
    // turns into a space, which keeps an entry on one line.
    std::string out;
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else if (c == '\n')
            out += ' ';
        else if (c == '[' || c == ']' || c == ':' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out;
}

// The action of an entry: how the value is completed.
std::string Action(const OptionDescription& option) {
    // The result goes into the entry without passing through Escaped, because its parentheses and
    // spaces are syntax to _arguments.
    switch (option.kind) {
    case ValueKind::File:
        return "_files";
    case ValueKind::Directory:
        return "_files -/";
    case ValueKind::Choice: {
        // The choices are joined by single spaces: "auto" and "never" give "(auto never)".
        std::string words;
        for (const std::string& choice : option.choices)
            words += (words.empty() ? "" : " ") + choice;
        return "(" + words + ")";
    }
    case ValueKind::None:
    case ValueKind::Text:
        break;
    }
    // To _arguments, an action of one space means that a value is required but no matches are
    // offered.
    return " ";
}

std::string OptionSpec(const OptionDescription& option) {
    // Names of one option exclude each other: "(-v --verbose)"{-v,--verbose}"[...]".
    std::string entry = "'" + option.names.front();
    // With several names the entry is started afresh. The braces must stand outside the quotes, or
    // zsh would not expand them into one entry per name; the last quote opened here is closed by
    // the return.
    if (option.names.size() > 1) {
        std::string exclusions, alternatives;
        for (const std::string& name : option.names) {
            exclusions += (exclusions.empty() ? "" : " ") + name;
            alternatives += (alternatives.empty() ? "" : ",") + name;
        }
        entry = "'(" + exclusions + ")'{" + alternatives + "}'";
    }
    entry += "[" + Escaped(option.help) + "]";
    // Only an option that takes a value gets these two fields; without them _arguments treats it
    // as a plain flag.
    if (option.kind != ValueKind::None)
        entry += ":" + Escaped(option.valueName) + ":" + Action(option);
    return entry + "'";
}

// _arguments counts positions from 1 while `index` counts from 0, so a required first argument
// FILE of kind File gives '1:FILE:_files'. The positional must have at least one name.
std::string PositionalSpec(size_t index, const OptionDescription& positional) {
    // "N:name:action", or "N::name:action" for one that may be left out.
    return "'" + std::to_string(index + 1) + (positional.required ? ":" : "::") +
           Escaped(positional.names.front()) + ":" + Action(positional) + "'";
}

std::string Entries(const std::vector<OptionDescription>& options, const std::string& indent) {
    std::string text;
    for (const OptionDescription& option : options)
        text += indent + OptionSpec(option) + "\n";
    return text;
}

// The subcommands' own --help is already among the program's options, which every subcommand
// takes; _arguments wants each option once.
bool IsProgramOption(const ProgramDescription& program, const OptionDescription& option) {
    // The whole lists of names are compared, so an option that shares just one of its names with a
    // program option is still listed.
    for (const OptionDescription& own : program.options)
        if (own.names == option.names)
            return true;
    return false;
}

} // namespace

std::string ZshCompletion(const ProgramDescription& program) {
    std::string commands;
    std::string cases;
    for (const CommandDescription& command : program.commands) {
        // The colon between name and summary stays unescaped, since _describe splits the entry
        // there.
        commands += "        '" + Escaped(command.name) + ":" + Escaped(command.summary) + "'\n";
        // Each line of the call ends in a backslash, so that the options, the positionals and the
        // closing "&& ret=0" form one shell command. An entry added without it would cut the
        // command short.
        cases += "        " + command.name + ")\n            _arguments \"${global[@]}\" \\\n";
        for (const OptionDescription& option : command.options)
            if (!IsProgramOption(program, option))
                cases += "                " + OptionSpec(option) + " \\\n";
        for (size_t i = 0; i < command.positionals.size(); ++i)
            cases += "                " + PositionalSpec(i, command.positionals[i]) + " \\\n";
        cases += "                && ret=0\n            ;;\n";
    }
    // The outer _arguments call only sets the state: "command" for the first word, "argument" for
    // what follows. The "*::" form narrows the words to those from the subcommand on, which is why
    // the positionals in each branch count from 1 again.
    return "#compdef " + program.name +
           "\n"
           "# zsh completion for " +
           program.name +
           ", written from the program's own command line when it was built.\n"
           "\n"
           "_ardunel-cli() {\n"
           "    local curcontext=$curcontext state line ret=1\n"
           "    local -a global commands\n"
           "    global=(\n" +
           Entries(program.options, "        ") +
           "    )\n"
           "    _arguments -C \"${global[@]}\" '1: :->command' '*:: :->argument' && ret=0\n"
           "    case $state in\n"
           "    command)\n"
           "        commands=(\n" +
           commands +
           "        )\n"
           "        _describe -t commands '" +
           program.name +
           " subcommand' commands && ret=0\n"
           "        ;;\n"
           "    argument)\n"
           "        curcontext=${curcontext%:*:*}:" +
           program.name +
           "-$line[1]:\n"
           "        case $line[1] in\n" +
           cases +
           "        esac\n"
           "        ;;\n"
           "    esac\n"
           "    return ret\n"
           "}\n"
           "\n"
           "_ardunel-cli \"$@\"\n";
}

} // namespace ardunel::docs
