/*
 * Turns a ProgramDescription into the text of a bash completion script. Small helpers write the
 * arms of three case statements, for option values, positional arguments and option names, and
 * BashCompletion sets them into fixed shell code. At completion time the script's main function
 * walks the words before the cursor, asks those case functions what is expected there, and passes
 * the answer to compgen. The words "file", "dir", "text" and "words ..." are the contract between
 * the helpers and the shell code, so both must change together.
 */
#include "bash_completion.h"

#include <algorithm>

namespace ardunel::docs {
namespace {

// The script's word for what completes a value; empty for a flag.
std::string KindWord(const OptionDescription& option) {
    switch (option.kind) {
    case ValueKind::None:
        return "";
    case ValueKind::File:
        return "file";
    case ValueKind::Directory:
        return "dir";
    case ValueKind::Text:
        return "text";
    // The choices follow the marker in one string: yes and no give "words yes no". The script cuts
    // the marker off and splits the rest at blanks, so a choice must not contain one.
    case ValueKind::Choice: {
        std::string words = "words";
        for (const std::string& choice : option.choices)
            words += " " + choice;
        return words;
    }
    }
    return "";
}

// The names of `options` and then of `more`, each once.
std::string Names(const std::vector<OptionDescription>& options,
                  const std::vector<OptionDescription>& more = {}) {
    // A linear search keeps the order of first appearance, so an option that both lists have, such
    // as a help flag, is offered once and in its earlier place.
    std::vector<std::string> names;
    for (const auto* list : {&options, &more})
        for (const OptionDescription& option : *list)
            for (const std::string& name : option.names)
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

// `case "$1 $2"` lines: what the value of each option that takes one is. The program's options
// are taken with every subcommand, so their patterns leave the subcommand open.
std::string ValueCases(const ProgramDescription& program) {
    std::string text;
    // The prefix brings the opening quote and this adds the closing one. The prefix *" with --log
    // gives *" --log"), which fits any subcommand and also none; "verify with --out gives "verify
    // --out").
    auto add = [&text](const std::string& prefix, const OptionDescription& option) {
        std::string kind = KindWord(option);
        // A flag gets no arm, so the script's lookup prints nothing and the word after the flag is
        // not skipped as its value.
        if (kind.empty())
            return;
        for (const std::string& name : option.names)
            text += "    " + prefix + " " + name + "\") echo '" + kind + "' ;;\n";
    };
    // bash takes the first arm that matches, so for a name that both have, the program's option
    // decides over the subcommand's.
    for (const OptionDescription& option : program.options)
        add("*\"", option);
    for (const CommandDescription& command : program.commands)
        for (const OptionDescription& option : command.options)
            add("\"" + command.name, option);
    return text;
}

// Writes arms such as "verify 0") echo 'file' ;; where the number is the argument's place, counted
// from 0 as the script's own counter does. Past the last argument no arm matches and nothing is
// offered.
std::string PositionalCases(const ProgramDescription& program) {
    std::string text;
    for (const CommandDescription& command : program.commands)
        for (size_t i = 0; i < command.positionals.size(); ++i)
            text += "    \"" + command.name + " " + std::to_string(i) + "\") echo '" +
                    KindWord(command.positionals[i]) + "' ;;\n";
    return text;
}

// The empty pattern serves the command line before a subcommand is typed. After one, its own
// options come first and the program's follow, since those are taken there too.
std::string OptionCases(const ProgramDescription& program) {
    std::string text = "    \"\") echo '" + Names(program.options) + "' ;;\n";
    for (const CommandDescription& command : program.commands)
        text +=
            "    " + command.name + ") echo '" + Names(command.options, program.options) + "' ;;\n";
    return text;
}

// Separated by blanks, as compgen -W wants them; BashCompletion derives the case pattern from the
// same string.
std::string SubcommandNames(const ProgramDescription& program) {
    std::string text;
    for (const CommandDescription& command : program.commands)
        text += (text.empty() ? "" : " ") + command.name;
    return text;
}

} // namespace

std::string BashCompletion(const ProgramDescription& program) {
    std::string subcommands = SubcommandNames(program);
    std::string subcommandPattern = subcommands;
    // The same names as alternatives of a case pattern: "add verify" becomes "add|verify". This
    // relies on names without blanks and on at least one subcommand, as an empty pattern is a
    // syntax error in bash.
    for (char& c : subcommandPattern)
        if (c == ' ')
            c = '|';
    // In the script, a non-empty value means that the word before was an option still waiting for
    // its value. The loop clears it when it steps over that value; if it is still set at the
    // cursor, the value itself is completed. For --out=x bash passes --out, = and x, so skipping
    // the = gives the same result as a blank. File and directory names are split at newlines only,
    // which keeps names with blanks whole, while the word list needs blanks as separators again.
    return "# bash completion for " + program.name +
           ", written from the program's own command line when it was built.\n"
           "\n"
           "# What the value of option $2 of subcommand $1 is: file, dir, text or \"words ...\".\n"
           "_ardunel_cli_value() {\n"
           "    case \"$1 $2\" in\n" +
           ValueCases(program) +
           "    esac\n"
           "}\n"
           "\n"
           "# What positional argument $2 (from 0) of subcommand $1 is.\n"
           "_ardunel_cli_positional() {\n"
           "    case \"$1 $2\" in\n" +
           PositionalCases(program) +
           "    esac\n"
           "}\n"
           "\n"
           "# The options of subcommand $1, or of the program alone when $1 is empty.\n"
           "_ardunel_cli_options() {\n"
           "    case \"$1\" in\n" +
           OptionCases(program) +
           "    esac\n"
           "}\n"
           "\n"
           "_ardunel_cli_complete_kind() {\n"
           "    local IFS=$'\\n'\n"
           "    case \"$1\" in\n"
           "    file) COMPREPLY=($(compgen -f -- \"$2\")) ;;\n"
           "    dir) COMPREPLY=($(compgen -d -- \"$2\")) ;;\n"
           "    words\\ *)\n"
           "        IFS=$' \\t\\n'\n"
           "        COMPREPLY=($(compgen -W \"${1#words }\" -- \"$2\"))\n"
           "        ;;\n"
           "    *) COMPREPLY=() ;;\n"
           "    esac\n"
           "}\n"
           "\n"
           "_ardunel_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]}\n"
           "    local command='' positional=0 value='' word i\n"
           "    COMPREPLY=()\n"
           "    # Find the subcommand and count the positional arguments before the cursor,\n"
           "    # stepping over the values of options that take one.\n"
           "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
           "        word=${COMP_WORDS[i]}\n"
           "        # bash splits --option=value at the =; the value follows it.\n"
           "        [[ $word == = ]] && continue\n"
           "        if [[ -n $value ]]; then\n"
           "            value=''\n"
           "            continue\n"
           "        fi\n"
           "        case $word in\n"
           "        -*=*) ;;\n"
           "        -*) value=$(_ardunel_cli_value \"$command\" \"$word\") ;;\n"
           "        *)\n"
           "            if [[ -z $command ]]; then\n"
           "                case $word in\n"
           "                " +
           subcommandPattern +
           ") command=$word ;;\n"
           "                esac\n"
           "            else\n"
           "                positional=$((positional + 1))\n"
           "            fi\n"
           "            ;;\n"
           "        esac\n"
           "    done\n"
           "    if [[ -n $value ]]; then\n"
           "        _ardunel_cli_complete_kind \"$value\" \"$cur\"\n"
           "    elif [[ $cur == -* ]]; then\n"
           "        COMPREPLY=($(compgen -W \"$(_ardunel_cli_options \"$command\")\" -- "
           "\"$cur\"))\n"
           "    elif [[ -z $command ]]; then\n"
           "        COMPREPLY=($(compgen -W '" +
           subcommands +
           "' -- \"$cur\"))\n"
           "    else\n"
           "        _ardunel_cli_complete_kind \"$(_ardunel_cli_positional \"$command\" "
           "\"$positional\")\" \"$cur\"\n"
           "    fi\n"
           "}\n"
           "\n"
           "complete -o filenames -F _ardunel_cli " +
           program.name + "\n";
}

} // namespace ardunel::docs
