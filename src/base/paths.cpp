/*
 * Splits, completes and joins paths as strings.
 */
#include "base/paths.h"

namespace ardunel {

std::string DirectoryOf(const std::string& path) {
    const std::string directory = SplitPath(path).first;
    return ToLower(directory.empty() ? path : directory);
}

std::string WithDirectory(const std::string& path) {
    // An empty path stays empty rather than becoming "./".
    if (path.empty() || !SplitPath(path).first.empty())
        return path;
    return std::string(".") + kPathSeparator + path;
}

std::string MakePath(const std::string& directory, const std::string& name,
                     const std::string& extension) {
    std::string path = directory;
    // An empty directory gets no separator, which would turn a relative name into an absolute
    // path.
    if (!path.empty() && !IsPathSeparator(path.back()))
        path += kPathSeparator;
    path += name;
    if (!extension.empty()) {
        if (extension.front() != '.')
            path += '.';
        path += extension;
    }
    return path;
}

std::string ReplaceExtension(const std::string& path, const std::string& ending) {
    auto dot = path.rfind('.');
    // `ending` brings its own dot: "a.png" with ".txt" gives "a.txt", and a path without a dot
    // just gets it appended.
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ending;
}

} // namespace ardunel
