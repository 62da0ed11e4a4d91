#include "actions/action_loop.h"

#include "actions/context.h"
#include "base/paths.h"
#include "level/level_backup.h"
#include "level/level_locator.h"
#include "platform/file_system.h"

namespace ardunel {

namespace {

constexpr const char* kStartupWarning =
    "IMPORTANT NOTES:\n"
    " - Back up the level data files, because they will be overwritten without warning\n"
    " - This is a technology preview, don't blame me if it breaks your install of\n"
    "   Kestrune (or anything else as well).\n"
    "\n"
    "WHAT IT DOES:\n"
    " - Loads .3ds/.grf files, adding meshes and instances to the level.\n"
    "   Bitmaps (in .bmp format) must be in this directory too.\n"
    " - The KScript for a mesh in <filename>.3ds must be in the <filename>.values.txt\n"
    "   file in the same directory. The group name must be the same as the name of the\n"
    "   mesh (case sensitive).\n"
    "\n"
    "FOR USE WITH DEMO VERSION:\n"
    " - All files must be in the Demo\\data directory\n"
    "\n"
    "FOR USE WITH THE FULL VERSION:\n"
    " - All files must be in the \"data\" directory, exept for the SWP which\n"
    "   must be in the \"Kestrune\" directory\n"
    "   This means you must have copied the CD to your harddrive and installed\n"
    "   it from there (because Ardunel can't write to a CD), and you can\n"
    "   not have installed the full patch.";

// Whether a support list is found at `path`: a readable file, or something that is not a file,
// which the list's loading then refuses with a message naming it.
bool SupportListIsAt(const std::string& path) {
    return CanOpen(path, "r") || !NotAFileReason(path).empty();
}

// The start-up directory path of a support list, unless it is missing there and present in one
// of the further places.
std::string FindSupportList(const std::string& startDirectory, const char* fileName,
                            const std::vector<std::string>& furtherDirectories) {
    std::string inStartDirectory = startDirectory + fileName;
    if (SupportListIsAt(inStartDirectory))
        return inStartDirectory;
    for (const std::string& directory : furtherDirectories) {
        std::string candidate = MakePath(directory, fileName, "");
        if (SupportListIsAt(candidate))
            return candidate;
    }
    return inStartDirectory;
}

} // namespace

bool ActionReadsOnly(int actionId) {
    return actionId == kActionVerifyLevel || actionId == kActionExtractModel;
}

bool StartUp(AppContext& ctx, const StartupOptions& options) {
    // The log of the run before is what a user reporting a failure needs most.
    KeepPreviousLog(options.logFilePath);
    ctx.log.OpenFile(options.logFilePath);
    ctx.LogMessage("Ardunel debug log\n=================\n");
    if (ctx.ui.ShowMessageBox(BoxOwner::None, "Ardunel Technology Preview", kStartupWarning,
                              BoxButtons::OkCancel) != BoxAnswer::Ok)
        return false;

    ctx.startDirectory = CurrentDirectory();
    if (ctx.startDirectory.empty() || !IsPathSeparator(ctx.startDirectory.back()))
        ctx.startDirectory += kPathSeparator;
    ctx.settingsPath = ctx.startDirectory + "Ardunel.ini";
    if (options.openSettingsFile)
        ctx.settings.SetStore(std::make_unique<IniSettingsStore>(ctx.settingsPath));
    // Whether saves keep backups is not a setting; where and how many is.
    const BackupPolicy backups = ReadBackupPolicy(ctx.settings);
    ctx.saveSetup.backup.directory = backups.directory;
    ctx.saveSetup.backup.keep = backups.keep;

    SupportLists& lists = ctx.supportLists;
    LoadSupportList(
        FindSupportList(ctx.startDirectory, kIgnoreTexturesFile, options.supportListDirectories),
        lists.ignoreTextures, ctx.ui, ctx.log);
    LoadSupportList(
        FindSupportList(ctx.startDirectory, kKnownValuesFile, options.supportListDirectories),
        lists.knownValues, ctx.ui, ctx.log);
    BuildKnownValueIndex(lists.knownValues, lists.knownValueIndex);
    return true;
}

namespace {

// Finds the level and runs the action on it.
CycleEnd LocateAndRun(AppContext& ctx, const ActionTable& actions, int actionId) {
    LevelFiles files;
    if (!LocateLevel(ctx.ui, ctx.settings, files, !ActionReadsOnly(actionId))) {
        ctx.LogMessage("Load aborted.\n");
        return CycleEnd::Continue;
    }
    switch (actionId) {
    case kActionVerifyLevel:
        actions.verifyLevel(ctx, files);
        return CycleEnd::Continue;
    case kActionExtractModel:
        actions.extractModel(ctx, files);
        return CycleEnd::Continue;
    case kActionUpdateSwp:
        return actions.updateSwp(ctx, files);
    case kActionRestoreBackup:
        actions.restoreBackup(ctx, files);
        return CycleEnd::Continue;
    default:
        return actions.importModel(ctx, files, actionId == kActionImportDirectory);
    }
}

// Says what became of a cancel the user asked for. A save is never cut off inside: a cancel
// that comes while it runs waits for its end.
void LogCancel(AppContext& ctx) {
    const ActionProgress& progress = ctx.progress;
    if (!progress.CancelRequested())
        return;
    if (progress.Stopped() && !progress.SaveBegun())
        ctx.LogMessage("\nAction cancelled: it stopped before saving, nothing was saved.\n");
    else if (progress.Stopped())
        ctx.LogMessage("\nAction cancelled after the level was saved: the save was finished as "
                       "a whole, the rest of the action was skipped.\n");
    else if (progress.SaveBegun())
        ctx.LogMessage("\nCancel asked for while the level was being saved: a save is never "
                       "interrupted, so it was finished as a whole.\n");
    else
        ctx.LogMessage("\nCancel asked for, but the action had no safe point left to stop at: it "
                       "ran to its end.\n");
}

} // namespace

CycleEnd RunActionCycle(AppContext& ctx, const ActionTable& actions, int actionId) {
    ctx.ui.OpenMessageWindow();
    ctx.log.SetWindowOpen(true);
    if (ctx.ui.PumpMessages())
        ctx.closeRequested = true;
    ctx.LogMessage("Welcome to Ardunel.\nPlease select level and file or directory to import.\n\n");

    CycleEnd end = CycleEnd::Continue;
    ctx.problems.Clear();
    ctx.progress.Reset();
    ctx.ui.RunAction([&] { end = LocateAndRun(ctx, actions, actionId); });
    LogCancel(ctx);

    if (ctx.ui.PumpMessages())
        ctx.closeRequested = true;
    ctx.ui.EnableMessageWindowClose();
    while (!ctx.closeRequested)
        ctx.ui.WaitForMessageWindowClose();
    ctx.log.SetWindowOpen(false);
    ctx.ui.CloseMessageWindow();
    return end;
}

CycleEnd RunActionLoop(AppContext& ctx, const ActionTable& actions) {
    for (;;) {
        ctx.closeRequested = false;
        int actionId = ctx.ui.ChooseAction();
        if (actionId == kActionExit)
            return CycleEnd::Continue;
        // The texture store is full: the user must start again with other files.
        if (RunActionCycle(ctx, actions, actionId) == CycleEnd::OutOfTextureSpace)
            return CycleEnd::OutOfTextureSpace;
    }
}

int RunArdunel(AppContext& ctx, const ActionTable& actions, const StartupOptions& options) {
    CycleEnd end = CycleEnd::Continue;
    if (StartUp(ctx, options))
        end = RunActionLoop(ctx, actions);
    ctx.log.CloseFile();
    return end == CycleEnd::OutOfTextureSpace ? kExitCodeOutOfTextureSpace : 0;
}

} // namespace ardunel
