#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ardunel {

// The path under which a program running in Wine sees a file of this system, for paths
// stored in level files that the game reads:
// - a path already in Windows form ("C:\..." or "C:/...") keeps its drive and gets backslashes;
// - a path inside the "drive_<letter>" folder of a Wine prefix becomes "<LETTER>:\...";
// - any other absolute path becomes "Z:\" followed by the path with backslashes, Wine's drive
//   for the root of the file system.
// `path` must be absolute (or in Windows form); slashes and backslashes both separate.
std::string WindowsPathForWine(const std::string& path);

// Text in Windows-1252, the code page the game reads paths in.
struct Windows1252Text {
    std::string bytes;
    // The first character of the text that the code page does not have; `bytes` is then empty.
    std::optional<char32_t> unconvertible;
};

// Converts UTF-8 text to Windows-1252. Text that does not decode as UTF-8 is returned byte for
// byte: a path on Linux may already be in a single-byte code page such as Latin-1, and which
// one cannot be told from the bytes.
Windows1252Text Utf8ToWindows1252(std::string_view text);

// The usual name of a character, such as "U+4E2D".
std::string CodePointName(char32_t character);

} // namespace ardunel
