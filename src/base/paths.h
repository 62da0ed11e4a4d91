#pragma once

#include "base/strings.h"
#include "platform/path_parts.h"

#include <string>

namespace ardunel {

// Path operations on byte strings in which both '\\' and '/' separate directories.

// The platform's separator, used when a path is built.
inline constexpr char kPathSeparator = '/';

// The directory of a path with its trailing separator (the whole path when there is none),
// lower-cased.
std::string DirectoryOf(const std::string& path);

// A bare file name names a file of the current directory: it becomes "./name", so that
// DirectoryOf and SplitPath find a directory in it. Any other path is kept.
std::string WithDirectory(const std::string& path);

// directory + separator (unless empty or already ending in one) + name + ("." unless present) +
// extension.
std::string MakePath(const std::string& directory, const std::string& name,
                     const std::string& extension);

// The path without everything from its last dot on, followed by `ending`.
std::string ReplaceExtension(const std::string& path, const std::string& ending);

} // namespace ardunel
