/*
 * Carries out the user interface as prompts on two C streams, one line of input per question.
 * Questions print to out_ and read through ReadLine, either directly or by way of the Ask helpers,
 * which turn the line into a letter, a flag or a text. ReadLine sets endOfInput_ once and for
 * good, so after the input has ended later reads return nothing at once and the loops that repeat
 * a question stop. The message window shares out_ with the prompts, and its text and the questions
 * therefore appear in the order of the calls.
 */
#include "cli/console_user_interface.h"

#include "base/version.h"

#include <cctype>

namespace ardunel {

namespace {

// The id is what ChooseAction hands back. The number a user types comes from the entry's place in
// kMenu, so moving an entry changes its number but not its action.
struct MenuEntry {
    int id;
    const char* label;
    const char* explanation;
};

// The action chooser's buttons, their mnemonics dropped, with the texts beside them.
constexpr MenuEntry kMenu[] = {
    {kActionImportModel, "Import Model", "Import a single model file (.3ds;.grf)"},
    {kActionImportDirectory, "Import Directory",
     "Import all model files in a directory (*.3ds;*.grf)"},
    {kActionUpdateSwp, "Update SWP",
     "Given scene files (SCN/GRF), add new textures to existing PID/SWP."},
    {kActionVerifyLevel, "Verify Level",
     "Perform basic level verification, warning of things known to cause problems in Kestrune."},
    {kActionExtractModel, "Extract Model",
     "[Experimental] Extract model and sub-objects as a .GRF file which Ardunel can load"},
    {kActionExit, "Exit", ""},
    // Added later than the others: after Exit, so that the numbers users type stay the same.
    {kActionRestoreBackup, "Restore Backup",
     "Put a level's files back as they were before one of its saves, from its backup."},
};

// Moves both ends inwards: " 3 " gives begin 1 and end 2, hence "3". Text of blanks alone ends
// with begin equal to end and gives an empty string.
std::string Trim(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    // The cast matters because isspace is undefined for negative values, which a byte above 127
    // has where char is signed.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

std::optional<std::string> ConsoleUserInterface::ReadLine() {
    if (endOfInput_)
        return std::nullopt;
    // Prompts end without a line break, so a buffered stream could hold them back while the
    // program already waits for the answer.
    std::fflush(out_);
    std::string line;
    // An int, since EOF has to differ from every byte value, 0xFF included.
    int c;
    while ((c = std::fgetc(in_)) != EOF && c != '\n')
        line += static_cast<char>(c);
    // A last line without a line break still counts: "y" and then the end of input returns "y",
    // and only the next call finds nothing and sets the flag.
    if (c == EOF && line.empty()) {
        endOfInput_ = true;
        // Ends the line on which the unanswered prompt stands.
        std::fputc('\n', out_);
        return std::nullopt;
    }
    // Input with CR LF breaks leaves a CR behind. Dropping it lets a bare Enter arrive as an empty
    // line, which AskText relies on.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::optional<char> ConsoleUserInterface::AskChoice(const std::string& prompt,
                                                    const std::string& letters) {
    for (;;) {
        std::fprintf(out_, "%s ", prompt.c_str());
        auto line = ReadLine();
        if (!line)
            return std::nullopt;
        std::string answer = Trim(*line);
        // Only the first character that is not blank counts, in either case, so " Yes" answers
        // 'y'. The letters passed in must be lower case to match. An empty or unknown answer asks
        // again.
        if (!answer.empty()) {
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(answer[0])));
            if (letters.find(letter) != std::string::npos)
                return letter;
        }
    }
}

BoxAnswer ConsoleUserInterface::ShowMessageBox(BoxOwner, std::string_view title,
                                               std::string_view text, BoxButtons buttons) {
    // The views need not end in a null character, so their lengths go along as precisions, which
    // printf takes as int.
    std::fprintf(out_, "\n[%.*s]\n%.*s\n", static_cast<int>(title.size()), title.data(),
                 static_cast<int>(text.size()), text.data());
    switch (buttons) {
    case BoxButtons::Ok:
        std::fprintf(out_, "Press Enter to continue.");
        ReadLine();
        return BoxAnswer::Ok;
    case BoxButtons::OkCancel: {
        auto letter = AskChoice("[O]K or [C]ancel?", "oc");
        // An empty optional never equals 'o', so the end of input falls to Cancel; the Yes/No case
        // below falls to No in the same way.
        return letter == 'o' ? BoxAnswer::Ok : BoxAnswer::Cancel;
    }
    case BoxButtons::YesNo:
    // Both kinds behave alike here: an empty answer is asked again instead of taking a default.
    case BoxButtons::YesNoDefaultNo: {
        auto letter = AskChoice("[Y]es or [N]o?", "yn");
        return letter == 'y' ? BoxAnswer::Yes : BoxAnswer::No;
    }
    }
    return BoxAnswer::Cancel;
}

int ConsoleUserInterface::ChooseAction() {
    std::fprintf(out_, "\nArdunel - Select Action\n");
    int number = 1;
    for (const MenuEntry& entry : kMenu) {
        std::fprintf(out_, "  %d. %-17s %s\n", number++, entry.label, entry.explanation);
    }
    for (;;) {
        std::fprintf(out_, "Action (1-%zu): ", std::size(kMenu));
        auto line = ReadLine();
        if (!line)
            return kActionExit;
        std::string answer = Trim(*line);
        // Takes exactly one digit, which limits the menu to nine entries. With seven entries '1'
        // to '7' pass, and '7' - '1' = 6 picks the last one; "07" or "8" asks again.
        if (answer.size() == 1 && answer[0] >= '1' &&
            answer[0] < '1' + static_cast<int>(std::size(kMenu)))
            return kMenu[answer[0] - '1'].id;
    }
}

// An empty result means cancelled, whether by an empty answer or by the end of input. The last
// place is only shown; unlike in ChooseSaveFile, Enter does not choose it.
std::string ConsoleUserInterface::ChooseFile(const FileChoice& choice) {
    std::fprintf(out_, "\n%s (%s)\n", choice.title.c_str(), choice.filter.description.c_str());
    if (!choice.initialDirectory.empty() || !choice.initialFile.empty())
        std::fprintf(out_, "Last place: %s%s\n", choice.initialDirectory.c_str(),
                     choice.initialFile.c_str());
    std::fprintf(out_, "Path (empty to cancel): ");
    auto line = ReadLine();
    return line ? Trim(*line) : std::string();
}

std::string ConsoleUserInterface::ChooseSaveFile(const SaveFileChoice& choice) {
    std::fprintf(out_, "\n%s\n", choice.title.c_str());
    for (const FileFilter& filter : choice.filters)
        std::fprintf(out_, "  %s\n", filter.description.c_str());
    // The two parts are joined as they stand, so the directory has to bring its own trailing
    // separator.
    const std::string suggested = choice.initialDirectory + choice.initialFile;
    std::fprintf(out_, "Path [%s]: ", suggested.c_str());
    auto line = ReadLine();
    if (!line)
        return {};
    std::string answer = Trim(*line);
    // Enter takes the suggestion, while the end of input returned an empty path above, so a closed
    // input never picks a file to write.
    return answer.empty() ? suggested : answer;
}

// Any answer that does not start with y or Y counts as no, without asking again. The flag
// endOfInput is set but never cleared, so one variable can serve a whole row of questions.
bool ConsoleUserInterface::AskBool(const std::string& label, bool current, bool& endOfInput) {
    std::fprintf(out_, "%s [%s]: ", label.c_str(), current ? "y" : "n");
    auto line = ReadLine();
    if (!line) {
        endOfInput = true;
        return current;
    }
    std::string answer = Trim(*line);
    if (answer.empty())
        return current;
    return std::tolower(static_cast<unsigned char>(answer[0])) == 'y';
}

// Works like AskBool but returns the line untrimmed: a line of blanks replaces the current value,
// and only a truly empty one keeps it.
std::string ConsoleUserInterface::AskText(const std::string& label, const std::string& current,
                                          bool& endOfInput) {
    std::fprintf(out_, "%s [%s]: ", label.c_str(), current.c_str());
    auto line = ReadLine();
    if (!line) {
        endOfInput = true;
        return current;
    }
    return line->empty() ? current : *line;
}

// Works on a copy and changes the form only once the answers are confirmed and accepted. When the
// acceptor refuses, all questions come again with the form's values, not the refused ones, as
// defaults.
bool ConsoleUserInterface::EditImportOptions(ImportOptionsForm& form,
                                             const ImportOptionsAcceptor& accept) {
    for (;;) {
        std::fprintf(out_, "\nImport Options (Enter keeps the value shown)\n");
        ImportOptionsForm edited = form;
        bool end = false;
        edited.replaceInstances = AskBool("Replace existing instances", form.replaceInstances, end);
        edited.replaceMeshes = AskBool("Replace existing meshes", form.replaceMeshes, end);
        edited.useStoredScale =
            AskBool("When replacing objects, use the stored scale factor if it exists",
                    form.useStoredScale, end);
        edited.saveScale = AskBool("Save scale factor to new object KScript (ext_ImportScale)",
                                   form.saveScale, end);
        edited.resizeTextures =
            AskBool("Resize true-colour textures to powers of two", form.resizeTextures, end);
        std::fprintf(out_, "Amount to offset imported object positions by:\n");
        edited.xOffset = AskText("  X:", form.xOffset, end);
        edited.yOffset = AskText("  Y:", form.yOffset, end);
        edited.zOffset = AskText("  Z:", form.zOffset, end);
        edited.scale = AskText("Scale factor:", form.scale, end);
        // One test after all the questions is enough, because once the input has ended the
        // remaining ones return their current values without waiting.
        if (end)
            return false;
        auto letter = AskChoice("[O]K or [C]ancel?", "oc");
        if (letter != 'o')
            return false;
        // An unset acceptor lets every form through.
        if (!accept || accept(edited)) {
            form = edited;
            return true;
        }
    }
}

// Returns the typed line as it is, and an empty string at the end of input. The previous name is
// not filled in here, so the caller has to read an empty string as keeping it.
std::optional<std::string> ConsoleUserInterface::ChooseBaseInstance(const std::vector<std::string>&,
                                                                    std::string_view) {
    std::fprintf(out_, "\nEnter name of model to extract: ");
    auto line = ReadLine();
    return line ? *line : std::string();
}

void ConsoleUserInterface::OpenMessageWindow() {
    std::fprintf(out_, "\n%s\n\n", kWindowTitle);
}

void ConsoleUserInterface::AppendToMessageWindow(std::string_view text) {
    // The window copy has CR LF line breaks; a terminal wants the plain ones.
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips a CR only in front of an LF: "a\r\nb" comes out as "a\nb", while a CR elsewhere,
        // or as the last character of the text, is written.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        std::fputc(text[i], out_);
    }
    std::fflush(out_);
}

void ConsoleUserInterface::EnableMessageWindowClose() {}

void ConsoleUserInterface::WaitForMessageWindowClose() {
    std::fprintf(out_, "\nPress Enter to close the message window.");
    // At the end of input the window closes whatever else holds it, or nothing could close it.
    if (!ReadLine() || !QuestionPending())
        MarkCloseRequested();
}

void ConsoleUserInterface::CloseMessageWindow() {}

} // namespace ardunel
