#pragma once

#include "level/level_files.h"

#include <string>

namespace ardunel {

class Settings;
class UserInterface;

// Asks for a level's scene file and fills `files` with the paths of the level's files. Returns
// false after telling the user why (a missing or read-only file), or silently when the user
// cancelled the choice. `forWriting` says the coming action writes the texture pages, which then
// must exist and be writable too.
bool LocateLevel(UserInterface& ui, Settings& settings, LevelFiles& files, bool forWriting);

// Fills `files` for the scene file at `scenePath` without asking for it, with the same checks;
// for the command line, which takes the scene file as an argument.
bool LocateLevelAt(UserInterface& ui, Settings& settings, const std::string& scenePath,
                   LevelFiles& files, bool forWriting);

// Tells the user, in a message box, when a file of the level is missing or (with `needWrite`)
// read-only.
bool CheckLevelFile(UserInterface& ui, const std::string& path, bool needWrite);

// The level name of a chosen scene path: the file name cut at its last '-' (or, without one, at
// its last '.'), lower-cased.
std::string LevelNameOf(const std::string& path);

} // namespace ardunel
