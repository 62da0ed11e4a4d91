#include "base/paths.h"

namespace ardunel {

bool IsPathSeparator(char c) {
    return c == '\\' || c == '/';
}

namespace {

std::string::size_type LastSeparator(const std::string& path) {
    return path.find_last_of("\\/");
}

} // namespace

std::pair<std::string, std::string> SplitPath(const std::string& path) {
    auto at = LastSeparator(path);
    if (at == std::string::npos)
        return {std::string(), path};
    return {path.substr(0, at + 1), path.substr(at + 1)};
}

std::string DirectoryOf(const std::string& path) {
    auto at = LastSeparator(path);
    return ToLower(at == std::string::npos ? path : path.substr(0, at + 1));
}

std::string WithDirectory(const std::string& path) {
    if (path.empty() || LastSeparator(path) != std::string::npos)
        return path;
    return std::string(".") + kPathSeparator + path;
}

std::string MakePath(const std::string& directory, const std::string& name,
                     const std::string& extension) {
    std::string path = directory;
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
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ending;
}

} // namespace ardunel
