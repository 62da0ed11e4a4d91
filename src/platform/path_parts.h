#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace ardunel {

// The one place where a path is taken apart. Both '\\' and '/' separate directories: paths come
// from the game's files and settings as well as from this system.

bool IsPathSeparator(char c);

// Splits after the last separator: (directory with its separator, file name). Without a
// separator the directory is empty.
std::pair<std::string, std::string> SplitPath(const std::string& path);

// The file name: everything after the last separator, the whole path without one.
std::string_view FileNameOf(std::string_view path);

// The directory a path lies in, without a trailing separator, as the system takes it: "." for a
// bare file name, the root itself for a file in the root.
std::string ParentDirectory(const std::string& path);

} // namespace ardunel
