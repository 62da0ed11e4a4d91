#pragma once

#include "level/level_files.h"

#include <functional>
#include <string>
#include <vector>

namespace ardunel {

struct AppContext;

// How an action cycle ended, for the loop: the texture store filling up ends the program.
enum class CycleEnd { Continue, OutOfTextureSpace };

// The actions the loop dispatches to; each gets the level the locator found.
struct ActionTable {
    std::function<CycleEnd(AppContext&, const LevelFiles&, bool wholeDirectory)> importModel;
    std::function<CycleEnd(AppContext&, const LevelFiles&)> updateSwp;
    std::function<void(AppContext&, const LevelFiles&)> verifyLevel;
    std::function<void(AppContext&, const LevelFiles&)> extractModel;
    std::function<void(AppContext&, const LevelFiles&)> restoreBackup;
};

// The program's actions as they stand.
ActionTable StandardActions();

struct StartupOptions {
    // Where the log file is created; relative paths are taken from the current directory.
    std::string logFilePath = "Ardunel_log.txt";
    // Further places to look for the support lists when they are not in the start-up directory:
    // beside the executable, then the installed data directory.
    std::vector<std::string> supportListDirectories;
    // Open the settings file at startDirectory + "Ardunel.ini"; tests keep their own store.
    bool openSettingsFile = true;
};

// Keeps the log file of the run before (KeepPreviousLog), opens a new one, shows the start-up
// warning, fixes the start directory and the settings path, takes the backup policy from the
// settings and loads the support lists. False when the user did not confirm the warning.
bool StartUp(AppContext& ctx, const StartupOptions& options);

// The program's exit code after saving textures ran out of texture space.
inline constexpr int kExitCodeOutOfTextureSpace = 3;

// Runs action cycles until the user picks Exit, or until an action ran out of texture space.
CycleEnd RunActionLoop(AppContext& ctx, const ActionTable& actions);

// Runs one action cycle for `actionId` from the opened message window on: locating the level,
// the action, and waiting for the user to close the window.
CycleEnd RunActionCycle(AppContext& ctx, const ActionTable& actions, int actionId);

// The whole program: start-up, the loop, the log file closed. Returns the exit code: 0, or
// kExitCodeOutOfTextureSpace when an action ran out of texture space.
int RunArdunel(AppContext& ctx, const ActionTable& actions, const StartupOptions& options);

// True for the actions that only read the level's texture store.
bool ActionReadsOnly(int actionId);

} // namespace ardunel
