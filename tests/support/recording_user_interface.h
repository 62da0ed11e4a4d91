#pragma once

#include "platform/user_interface.h"

#include <string>
#include <vector>

namespace ardunel::test {

// Records the message boxes shown and the text sent to the message window; every box is answered
// with OK and every dialog as cancelled.
class RecordingUi : public UserInterface {
public:
    struct Box {
        BoxOwner owner;
        std::string title;
        std::string text;
        BoxButtons buttons;
    };
    std::vector<Box> boxes;
    std::string window;

    BoxAnswer ShowMessageBox(BoxOwner owner, std::string_view title, std::string_view text,
                             BoxButtons buttons) override {
        boxes.push_back({owner, std::string(title), std::string(text), buttons});
        return BoxAnswer::Ok;
    }
    int ChooseAction() override { return kActionExit; }
    std::string ChooseFile(const FileChoice&) override { return {}; }
    bool EditImportOptions(ImportOptionsForm&, const ImportOptionsAcceptor&) override {
        return false;
    }
    std::string AskModelName(std::string_view) override { return {}; }
    void OpenMessageWindow() override {}
    void AppendToMessageWindow(std::string_view text) override { window += text; }
    void EnableMessageWindowClose() override {}
    void WaitForMessageWindowClose() override {}
    void CloseMessageWindow() override {}
    bool PumpMessages() override { return false; }

    // The message window's text with the line breaks as logged.
    std::string Logged() const {
        std::string text;
        for (char c : window) {
            if (c != '\r')
                text += c;
        }
        return text;
    }
};

} // namespace ardunel::test
