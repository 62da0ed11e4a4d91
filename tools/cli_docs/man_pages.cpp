/*
 * Writes two manual pages in roff: one for the command-line program, generated from its
 * ProgramDescription, and one for the desktop program, which is mostly fixed text. Text from the
 * description goes through Roff, or through Literal where a reader may copy it, before it is
 * joined with markup. The markup itself must be added after that step, or its backslashes and
 * leading dots would be escaped and printed as text.
 */
#include "man_pages.h"

#include "base/version.h"

#include <cctype>
#include <sstream>

namespace ardunel::docs {
namespace {

// Text for roff: a backslash is roff's escape, and a line that begins with a dot or a quote
// would be taken for a request.
std::string Roff(const std::string& text) {
    std::string out;
    // The start of the text counts as the start of a line, because the caller may put it there. If
    // it lands inside a line, the added \& does no harm, as it prints nothing and has no width.
    bool lineStart = true;
    for (char c : text) {
        if (lineStart && (c == '.' || c == '\''))
            out += "\\&";
        if (c == '\\')
            out += "\\e";
        else
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

// A name typed as it stands (an option, a command line): its dashes are minus signs, which a
// reader can copy.
std::string Literal(const std::string& text) {
    std::string out;
    // Roff goes first: the other way round, the backslash of each \- would itself be escaped. "-v"
    // becomes "\-v".
    for (char c : Roff(text))
        out += c == '-' ? std::string("\\-") : std::string(1, c);
    return out;
}

// The title line; manual pages write their name in capitals there.
std::string Heading(std::string name) {
    // Capitals come before Literal, which would otherwise have its escapes changed as well. The
    // cast matters because toupper is undefined for a negative char.
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return ".TH " + Literal(name) + " 1 \"\" \"" + kVersionLine + "\" \"User Commands\"\n";
}

// The tag of an option's paragraph: "-v, --verbose" in bold, then its value's name in italics.
std::string OptionTag(const OptionDescription& option, bool positional) {
    // Gives \fB\-v\fR, \fB\-\-verbose\fR for an option with two names. A positional argument is
    // set in italics and without its value's name, which WriteOptions puts in brackets after the
    // help.
    std::string tag;
    for (const std::string& name : option.names)
        tag += std::string(tag.empty() ? "" : ", ") + (positional ? "\\fI" : "\\fB") +
               Literal(name) + "\\fR";
    if (!positional && !option.valueName.empty())
        tag += " \\fI" + Literal(option.valueName) + "\\fR";
    return tag;
}

void WriteOptions(std::ostringstream& out, const std::vector<OptionDescription>& options,
                  bool positional) {
    for (const OptionDescription& option : options) {
        // .TP takes the next line as the tag and what follows as the indented text, so the tag has
        // to stay on a line of its own.
        out << ".TP\n" << OptionTag(option, positional) << "\n" << Roff(option.help);
        // An argument of type FILE that may be left out ends in " (FILE, optional)"; a required
        // one in " (FILE)".
        if (positional && !option.valueName.empty())
            out << " (" << Roff(option.valueName) << (option.required ? "" : ", optional") << ")";
        out << "\n";
    }
}

void WriteExamples(std::ostringstream& out, const std::vector<CommandExample>& examples) {
    // .B sets the rest of its line in bold, so the command stands on that line and its purpose on
    // the next.
    for (const CommandExample& example : examples)
        out << ".TP\n.B " << Literal(std::string(example.command)) << "\n"
            << Roff(std::string(example.purpose)) << "\n";
}

void WriteExitCodes(std::ostringstream& out, const std::vector<ExitCodeMeaning>& codes) {
    for (const ExitCodeMeaning& exit : codes)
        out << ".TP\n.B " << exit.code << "\n" << Roff(std::string(exit.meaning)) << "\n";
}

// Required arguments stand bare and optional ones in square brackets, followed by [OPTIONS] in
// every case, even for a subcommand that has none of its own.
std::string Synopsis(const CommandDescription& command) {
    std::string text = "\\fB" + Literal(command.name) + "\\fR";
    for (const OptionDescription& positional : command.positionals)
        text += " " + std::string(positional.required ? "" : "[") + "\\fI" +
                Literal(positional.names.front()) + "\\fR" + (positional.required ? "" : "]");
    return text + " [\\fIOPTIONS\\fR]";
}

void WriteCommand(std::ostringstream& out, const CommandDescription& command) {
    // The quotes keep the synopsis, which contains blanks, together as one argument of .SS. A full
    // stop is added to the summary, so summaries are expected without one.
    out << ".SS \"" << Synopsis(command) << "\"\n" << Roff(command.summary) << ".\n";
    WriteOptions(out, command.positionals, /*positional=*/true);
    WriteOptions(out, command.options, /*positional=*/false);
    // .RS indents the lists below the subcommand's text and .RE ends that; each must keep its
    // partner, or the rest of the page shifts.
    out << ".PP\n\\fIExamples:\\fR\n.RS\n";
    WriteExamples(out, command.help.examples);
    out << ".RE\n.PP\n\\fIExit codes:\\fR\n.RS\n";
    WriteExitCodes(out, command.help.exitCodes);
    out << ".RE\n";
}

// The program's description, a paragraph a line.
std::string Description(const std::string& summary) {
    // The breaks are put in after Roff has run. Before it, the dot of .PP would begin a line and
    // be escaped, and the request would appear in the page as text.
    std::string text;
    for (char c : Roff(summary))
        text += c == '\n' ? std::string("\n.PP\n") : std::string(1, c);
    return text;
}

} // namespace

// Expects a description that is already complete: the subcommands appear in its order, and the
// closing exit codes and examples are those of the program's own help, apart from the ones listed
// under each subcommand.
std::string CommandLineManPage(const ProgramDescription& program) {
    std::ostringstream out;
    out << Heading(program.name) << ".SH NAME\n"
        << Literal(program.name)
        << " \\- import models into Kestrune levels, add their textures, verify levels and "
           "extract models, from the command line\n"
        << ".SH SYNOPSIS\n.B " << Literal(program.name) << "\n[\\fIOPTIONS\\fR]\n.br\n.B "
        << Literal(program.name) << "\n[\\fIOPTIONS\\fR] \\fISUBCOMMAND\\fR [\\fIARGUMENTS\\fR]\n"
        << ".SH DESCRIPTION\n"
        << Description(program.summary) << "\n"
        << ".PP\nThe options of the whole program are taken before or after the subcommand. "
           "Results go to standard output, diagnostics and a one-line summary to standard "
           "error.\n"
        << ".SH OPTIONS\n";
    WriteOptions(out, program.options, /*positional=*/false);
    out << ".SH SUBCOMMANDS\n";
    for (const CommandDescription& command : program.commands)
        WriteCommand(out, command);
    out << ".SH EXIT STATUS\n";
    WriteExitCodes(out, program.help.exitCodes);
    out << ".SH EXAMPLES\n";
    WriteExamples(out, program.help.examples);
    out << ".SH SEE ALSO\n.BR ardunel (1)\n";
    return out.str();
}

// The fixed text carries its roff escapes by hand, such as \- for each dash of an option, since it
// does not pass through Literal. Only the data directory varies, and it goes through Roff because
// a path may contain a backslash. The .IR line alternates italics and roman, which sets the two
// file names apart from the comma between them.
std::string DesktopManPage(const std::string& dataDirectory) {
    std::ostringstream out;
    out << Heading("ardunel") << ".SH NAME\n"
        << "ardunel \\- import models into Kestrune levels, add their textures, verify levels "
           "and extract models, on the desktop\n"
        << ".SH SYNOPSIS\n.B ardunel\n[\\fB\\-\\-help\\fR] [\\fB\\-\\-version\\fR]\n"
        << ".SH DESCRIPTION\n"
           "The desktop program shows a start-up warning, then the action chooser. Each action "
           "runs in a message window that shows every step and a progress bar; Cancel (or "
           "Escape) stops it at its next safe point without saving. Questions, such as whether "
           "to save, appear in a bar below the log.\n"
           ".PP\n"
           "Qt's own options (\\fB\\-platform\\fR, \\fB\\-style\\fR, ...) are taken too.\n"
        << ".SH OPTIONS\n"
           ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nPrint the usage and exit.\n"
           ".TP\n\\fB\\-\\-version\\fR\nPrint the program's version and exit.\n"
        << ".SH FILES\n"
           "The program keeps its files in the directory it starts in:\n"
           ".TP\n.I Ardunel.ini\n"
           "The settings: the game's installation directory (\\fIInstalled Directory\\fR in "
           "section \\fI[Game]\\fR), the import options (section \\fI[Import3ds]\\fR, such as "
           "\\fIMaxColourError\\fR), the windows' places.\n"
           ".TP\n.I Ardunel_log.txt\n"
           "The message log of the run; the log of the run before is kept as "
           "\\fIArdunel_log.1.txt\\fR.\n"
           ".TP\n.IR Ardunel.knownvalues.txt \", \" Ardunel.ignoretextures.txt\n"
           "The support lists, read beside the program or in \\fI"
        << Roff(dataDirectory) << "\\fR.\n"
        << ".SH SEE ALSO\n.BR ardunel\\-cli (1)\n";
    return out.str();
}

} // namespace ardunel::docs
