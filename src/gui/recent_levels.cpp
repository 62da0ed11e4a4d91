/*
 * Keeps the recently opened level paths in numbered settings keys under one section. Remembering a
 * path reads the stored list, reorders it in memory and writes the slots back.
 */
#include "gui/recent_levels.h"

#include "base/settings.h"

#include <algorithm>

namespace ardunel {

namespace {

constexpr const char* kRecentSection = "RecentLevels";

// Keys count from 1, so index 0 gives "Level1".
std::string KeyOf(size_t index) {
    return "Level" + std::to_string(index + 1);
}

} // namespace

std::vector<std::string> ReadRecentLevels(Settings& settings) {
    std::vector<std::string> levels;
    for (size_t i = 0; i < kMaxRecentLevels; ++i) {
        std::string path = settings.ReadSettingString(kRecentSection, KeyOf(i), "");
        // Skips unused slots and repeats, so a gap in the stored keys closes up and the first copy
        // of a path keeps its place.
        if (!path.empty() && std::find(levels.begin(), levels.end(), path) == levels.end())
            levels.push_back(std::move(path));
    }
    return levels;
}

void RememberRecentLevel(Settings& settings, const std::string& scenePath) {
    if (scenePath.empty())
        return;
    std::vector<std::string> levels = ReadRecentLevels(settings);
    std::erase(levels, scenePath);
    levels.insert(levels.begin(), scenePath);
    // Slots past the list's end are overwritten with an empty string, which reading skips. A new
    // path on a full list makes seven entries, and the seventh is not written.
    for (size_t i = 0; i < kMaxRecentLevels; ++i)
        settings.WriteSettingString(kRecentSection, KeyOf(i), i < levels.size() ? levels[i] : "");
}

} // namespace ardunel
