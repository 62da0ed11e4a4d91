/*
 * Turns a scene path, chosen in a dialog or passed in, into the full set of paths for one level,
 * and tells the user why when a file is unusable. Both entry points read the game's settings, let
 * FillLevelFiles build and test each path from the scene's directory and level name, and call
 * FindOnDisk only after that succeeds. On failure the caller's LevelFiles may be partly filled and
 * its disk paths are not refreshed, so it must not be used.
 */
#include "level/level_locator.h"

#include "base/paths.h"
#include "base/settings.h"
#include "platform/file_system.h"
#include "ui/user_interface.h"

#include <cstdio>

namespace ardunel {

namespace {

constexpr const char* kPathsSection = "Paths";
constexpr const char* kLevelLoadPathKey = "LevelLoadPath";
constexpr const char* kTextureFilesSuffix = "-130";

struct GameSettings {
    std::string dataDir;
    std::string installedDirectory;
    std::string patchDir;
};

GameSettings ReadGameSettings(Settings& settings) {
    GameSettings game;
    std::string dataDrive = settings.ReadGameSetting("Data Drive");
    // Nothing is put between the drive and "data", so the setting has to end in a separator
    // itself.
    if (!dataDrive.empty())
        game.dataDir = dataDrive + "data" + kPathSeparator;
    game.installedDirectory = settings.ReadGameSetting("Installed Directory");
    game.patchDir = settings.ReadGameSetting("Patch Dir");
    return game;
}

void ShowOkBox(UserInterface& ui, const char* title, const std::string& text) {
    ui.ShowMessageBox(BoxOwner::None, title, text, BoxButtons::Ok);
}

// Fills a format with one or two texts; the room is not limited, as paths may be long.
std::string Format(const char* format, const std::string& a, const std::string& b = {}) {
    // The first call only measures. The second may write one byte more than the text's size, which
    // is the terminating zero and lands on the string's own. A failed measurement gives an empty
    // text.
    int length = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string text(static_cast<size_t>(length > 0 ? length : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, format, a.c_str(), b.c_str());
    return text;
}

// The level's files, once the scene file is known.
bool FillLevelFiles(UserInterface& ui, const GameSettings& game, const std::string& scenePath,
                    LevelFiles& files, bool forWriting) {
    const std::string chosenPath = WithDirectory(scenePath);
    // The directory as the user spelled it: where another directory differs from it only in
    // case, the chosen one is meant. Only names that do not exist are looked up ignoring case.
    std::string levelDir = SplitPath(chosenPath).first;
    // The other paths are built from this cut name, not from the chosen file name: choosing
    // "Keep-130.scn" leads to "keep.scn", "keep.grf" and "keep-130.pid".
    std::string name = LevelNameOf(chosenPath);

    // Only a notice: loading goes on after it.
    if (!game.patchDir.empty()) {
        ShowOkBox(ui, "Notice about Kestrune Patched version",
                  Format("To use Ardunel with the patched version of Kestrune: After saving a "
                         "level you\nmust manually copy the level's GRF and SCN files from "
                         "\"%s\" to\nthe Kestrune\\patch directory \"%s\".",
                         levelDir, game.patchDir));
    }

    files.name = name;
    files.scnPath = levelDir + name + ".scn";
    // Write access is demanded for the scene, geometry and texture directory even when
    // `forWriting` is false; that flag only tightens the rules for the page files.
    if (!CheckLevelFile(ui, files.scnPath, true))
        return false;
    files.grfPath = levelDir + name + ".grf";
    if (!CheckLevelFile(ui, files.grfPath, true))
        return false;
    files.pidPath = levelDir + name + kTextureFilesSuffix + ".pid";
    if (!CheckLevelFile(ui, files.pidPath, true))
        return false;

    // Cleared first because the read-only path below can return true without setting it, and a
    // reused `files` would keep the previous level's pages.
    files.swpPath.clear();
    files.spzPath = levelDir + name + kTextureFilesSuffix + ".spz";
    // Compressed pages are optional, so a file that cannot be opened counts as absent, without a
    // message.
    if (!CanOpen(files.spzPath, "r"))
        files.spzPath.clear();

    std::string levelSwp = levelDir + name + kTextureFilesSuffix + ".swp";
    if (!CanOpen(levelSwp, "r"))
        levelSwp.clear();
    std::string installedSwp;
    if (!game.installedDirectory.empty()) {
        // Joined without a separator, so the installation directory must end in one.
        installedSwp = game.installedDirectory + name + kTextureFilesSuffix + ".swp";
        if (!CanOpen(installedSwp, "r"))
            installedSwp.clear();
    }

    // A level that comes with compressed pages uses the pages of the installation directory.
    std::string swp = files.spzPath.empty() ? levelSwp : installedSwp;
    // Only one place counts: with an SPZ present, an SWP beside the level is ignored, and without
    // one, the installed SWP is. Reading can go on with `swpPath` empty; writing cannot.
    if (swp.empty()) {
        if (!forWriting)
            return true;
        if (!files.spzPath.empty())
            ShowOkBox(ui, "File Not Found",
                      Format("Load aborted, could not find SWP in either \"%s\"\nor \"%s\".",
                             levelDir, game.installedDirectory));
        else
            ShowOkBox(ui, "File Not Found",
                      Format("Load aborted, could not find the SWP or SPZ in\ndata dir: \"%s\".",
                             levelDir));
        return false;
    }
    files.swpPath = swp;

    // Both files have only been opened for reading so far; a save also needs them writable.
    if (forWriting) {
        if (!CheckLevelFile(ui, files.swpPath, true))
            return false;
        if (!files.spzPath.empty() && !CheckLevelFile(ui, files.spzPath, true))
            return false;
    }
    return true;
}

} // namespace

std::string LevelNameOf(const std::string& path) {
    std::string fileName = SplitPath(path).second;
    auto cut = fileName.rfind('-');
    // The last '-' wins over the dot: "a-b-130.pid" gives "a-b", but "a-b.scn" gives "a". With
    // neither character the whole file name is the level name.
    if (cut == std::string::npos)
        cut = fileName.rfind('.');
    return ToLower(cut == std::string::npos ? fileName : fileName.substr(0, cut));
}

bool CheckLevelFile(UserInterface& ui, const std::string& path, bool needWrite) {
    // Asked before opening, since on some systems a directory can be opened for reading and would
    // pass the next test.
    if (std::string reason = NotAFileReason(path); !reason.empty()) {
        ShowOkBox(ui, "File Not Found",
                  Format("File \"%s\"\n%s, cannot load level.", path, reason));
        return false;
    }
    if (!CanOpen(path, "r")) {
        ShowOkBox(ui, "File Not Found",
                  Format("File \"%s\"\ndoes not exist, cannot load level.", path));
        return false;
    }
    if (!needWrite)
        return true;
    // "r+" asks for write access without creating or emptying the file, as "w" would. Reading has
    // already worked here, so a failure is reported as read-only.
    if (!CanOpen(path, "r+")) {
        ShowOkBox(ui, "Read-Only File",
                  Format("File \"%s\"\nis read-only, cannot save level.", path));
        return false;
    }
    return true;
}

bool LocateLevel(UserInterface& ui, Settings& settings, LevelFiles& files, bool forWriting) {
    GameSettings game = ReadGameSettings(settings);
    // Used only while no earlier choice is stored: the game's data directory, or a lone separator
    // when the drive is unknown.
    std::string fallback = game.dataDir.empty() ? std::string(1, kPathSeparator) : game.dataDir;
    std::string lastPath = settings.ReadSettingString(kPathsSection, kLevelLoadPathKey, fallback);
    auto [initialDirectory, initialFile] = SplitPath(lastPath);

    FileChoice choice{
        initialDirectory, initialFile, "Select Level", {"Kestrune Scene files (.scn)", "*.scn"}};
    std::string chosen = ui.ChooseFile(choice);
    if (chosen.empty())
        return false;
    // Stored before the level is checked, so the next dialog starts from this choice even if the
    // level is refused. A cancelled dialog leaves the old value.
    settings.WriteSettingString(kPathsSection, kLevelLoadPathKey, chosen);
    if (!FillLevelFiles(ui, game, chosen, files, forWriting))
        return false;
    FindOnDisk(files);
    return true;
}

bool LocateLevelAt(UserInterface& ui, Settings& settings, const std::string& scenePath,
                   LevelFiles& files, bool forWriting) {
    // The stored last path is neither read nor changed here, so a level opened this way does not
    // move the dialog's starting place.
    if (!FillLevelFiles(ui, ReadGameSettings(settings), scenePath, files, forWriting))
        return false;
    FindOnDisk(files);
    return true;
}

} // namespace ardunel
