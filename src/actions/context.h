#pragma once

#include "base/message_log.h"
#include "base/report.h"
#include "base/settings.h"
#include "level/level_save.h"
#include "platform/action_progress.h"
#include "platform/diagnostics.h"
#include "ui/user_interface.h"
#include "verify/support_lists.h"

#include <atomic>
#include <memory>
#include <string>

namespace ardunel {

// The program-wide state of one run. The front end creates it and hands it to the actions; the
// subsystems below them get only the parts they need (a Reporter, the user interface, the
// settings). Nothing in the core keeps state of its own between calls, so two contexts can live
// side by side in a test. What one action works on travels with that action.
struct AppContext {
    explicit AppContext(UserInterface& userInterface) : ui(userInterface), log(userInterface) {
        log.SetQuitHandler(&closeRequested);
        ui.AttachFlags(&closeRequested, &questionPending, &progress);
        diagnostics.SetProgress(&progress);
        report.SetProgress(&progress);
        saveSetup.progress = &progress;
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

    // Set when the message window was closed or the system asked the program to quit. Atomic,
    // as the desktop's windows run on another thread than the action.
    std::atomic<bool> closeRequested = false;
    // Set while an action shows a question without an owner window; the message window refuses
    // to close meanwhile.
    std::atomic<bool> questionPending = false;
    // The step the running action is in, and the user's request to cancel it.
    ActionProgress progress;
    // Per-item log lines of the readers, the import steps and the texture add.
    bool detailedLog = true;
    // Set by every import-time NOTE, WARNING or ERROR; chooses the text of the save question.
    // Actions clear it with report.ForgetProblems(), which also forgets the worst severity seen.
    bool problemsLogged = false;

    SupportLists supportLists;

    // How saves keep backups, and who watches their steps (tests).
    LevelSaveSetup saveSetup;
    // Every NOTE, WARNING and ERROR of the current action, with its code and what it concerns.
    // Each action cycle starts with none; a subcommand runs one action.
    ProblemRecords problems;

    // Lines and problems of the subsystems go to the log; a problem is recorded, sets
    // problemsLogged and is remembered by its severity.
    LogReporter report{log, problems, problemsLogged, detailedLog};

    // Shorthand for log.LogMessage.
    __attribute__((format(printf, 2, 3))) void LogMessage(const char* format, ...);
};

} // namespace ardunel
