#pragma once

#include <string>

namespace ardunel {

// The path under which a program running in Wine sees a file of this system, for paths
// stored in level files that the game reads:
// - a path already in Windows form ("C:\..." or "C:/...") keeps its drive and gets backslashes;
// - a path inside the "drive_<letter>" folder of a Wine prefix becomes "<LETTER>:\...";
// - any other absolute path becomes "Z:\" followed by the path with backslashes, Wine's drive
//   for the root of the file system.
// `path` must be absolute (or in Windows form); slashes and backslashes both separate.
std::string WindowsPathForWine(const std::string& path);

} // namespace ardunel
