#pragma once

#include "ui/user_interface.h"

#include <cstdio>
#include <optional>
#include <string>

namespace ardunel {

// The whole program in a terminal: the action chooser is a numbered menu, the file chooser a
// path prompt, message boxes are printed with their buttons as choices, and the message window
// is standard output. The end of input answers every question with its refusal (Cancel, No,
// Exit), so a closed input never leaves the program waiting.
class ConsoleUserInterface : public UserInterface {
public:
    ConsoleUserInterface(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) override;
    // The detail is on the screen already, in the lines logged before the question.
    BoxAnswer ShowMessageBoxWithDetail(BoxOwner owner, std::string_view title,
                                       std::string_view text, BoxButtons buttons,
                                       std::string_view) override {
        return ShowMessageBox(owner, title, text, buttons);
    }
    int ChooseAction() override;
    std::string ChooseFile(const FileChoice& choice) override;
    std::string ChooseSaveFile(const SaveFileChoice& choice) override;
    bool EditImportOptions(ImportOptionsForm& form, const ImportOptionsAcceptor& accept) override;
    // The name prompt as it always was: the names are not listed (a level has thousands), and
    // an empty answer or the end of input keeps the previous name. Never cancels.
    std::optional<std::string> ChooseBaseInstance(const std::vector<std::string>& names,
                                                  std::string_view previous) override;
    void OpenMessageWindow() override;
    void AppendToMessageWindow(std::string_view text) override;
    void EnableMessageWindowClose() override;
    void WaitForMessageWindowClose() override;
    void CloseMessageWindow() override;
    // A console has no pictures to show.
    void OfferTexturePages(const std::string&, const std::string&) override {}
    bool PumpMessages() override { return false; }

private:
    // One line of input without its line break; nothing at the end of input.
    std::optional<std::string> ReadLine();
    // Asks until the answer is one of the choices' first letters; nothing at the end of input.
    std::optional<char> AskChoice(const std::string& prompt, const std::string& letters);
    bool AskBool(const std::string& label, bool current, bool& endOfInput);
    std::string AskText(const std::string& label, const std::string& current, bool& endOfInput);

    std::FILE* in_;
    std::FILE* out_;
    bool endOfInput_ = false;
};

} // namespace ardunel
