/*
 * Takes paths apart at their last separator, by text alone and without touching the disk.
 */
#include "platform/path_parts.h"

namespace ardunel {

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    auto at = path.find_last_of("\\/");
    if (at == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, at + 1), path.substr(at + 1)};
}

std::string_view FileNameOf(std::string_view path) {
    const size_t at = path.find_last_of("\\/");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

std::string ParentDirectory(const std::string& path) {
    std::string directory = SplitPath(path).first;
    if (directory.empty())
        return ".";
    // "maps/a.dat" gives "maps/" and then "maps"; a lone "/" is kept, since dropping it would lose
    // the root.
    if (directory.size() > 1)
        directory.pop_back();
    return directory;
}

} // namespace ardunel
