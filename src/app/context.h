#pragma once

#include "base/message_log.h"
#include "base/settings.h"
#include "import/import_options.h"
#include "platform/diagnostics.h"
#include "platform/user_interface.h"
#include "textures/pending_texture.h"
#include "verify/support_lists.h"

#include <memory>
#include <string>

namespace ardunel {

// The program-wide state of one run. The front end creates it and passes it down; nothing in the
// core keeps state of its own between calls, so two contexts can live side by side in a test.
struct AppContext {
    explicit AppContext(UserInterface& userInterface) : ui(userInterface), log(userInterface) {
        log.SetQuitHandler(&closeRequested);
        ui.AttachFlags(&closeRequested, &questionPending);
    }
    ~AppContext() { ui.AttachFlags(nullptr, nullptr); }
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    UserInterface& ui;
    MessageLog log;
    Settings settings;
    Diagnostics diagnostics;

    // The working directory at start-up, ending in a separator.
    std::string startDirectory;
    // startDirectory + "Ardunel.ini".
    std::string settingsPath;

    // Set when the message window was closed or the system asked the program to quit.
    bool closeRequested = false;
    // Set while an action shows a question without an owner window; the message window refuses
    // to close meanwhile.
    bool questionPending = false;
    // Per-item log lines of the readers, the import steps and the texture add.
    bool detailedLog = true;
    // Set by every import-time NOTE, WARNING or ERROR; chooses the text of the save question.
    bool problemsLogged = false;

    SupportLists supportLists;
    // The import options the user last confirmed; reloaded from the settings before every import.
    ImportOptions importOptions;

    // The textures the last texture scan queued; kept until the next scan.
    PendingTextures pendingTextures;
    // Set when saving textures ran out of texture space; the front end then ends the program
    // with its own exit code. No level file was changed.
    bool outOfTextureSpace = false;

    // The model name last entered for Extract Model; kept from one action cycle to the next.
    std::string modelName;

    // Shorthand for log.LogMessage.
    __attribute__((format(printf, 2, 3))) void LogMessage(const char* format, ...);
};

} // namespace ardunel
