#pragma once

#include <string>
#include <vector>

namespace ardunel {

class Settings;

// The levels the user opened last, newest first, kept in the settings so that the level chooser
// can offer their directories in its side bar.
inline constexpr size_t kMaxRecentLevels = 6;

std::vector<std::string> ReadRecentLevels(Settings& settings);

// Puts `scenePath` first, drops an older entry of it and the oldest beyond kMaxRecentLevels.
void RememberRecentLevel(Settings& settings, const std::string& scenePath);

} // namespace ardunel
