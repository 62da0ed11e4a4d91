#include "platform/windows_path.h"

#include <algorithm>
#include <cctype>

namespace ardunel {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string WithBackslashes(std::string text) {
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// Where a "drive_<letter>" component starts, or npos. Such a component must stand between
// separators (or end the path).
size_t FindDriveFolder(const std::string& path) {
    const std::string marker = "drive_";
    for (size_t at = path.find(marker); at != std::string::npos; at = path.find(marker, at + 1)) {
        size_t letter = at + marker.size();
        bool startsComponent = at > 0 && IsSeparator(path[at - 1]);
        bool isLetter = letter < path.size() && IsAsciiLetter(path[letter]);
        bool endsComponent = letter + 1 == path.size() || IsSeparator(path[letter + 1]);
        if (startsComponent && isLetter && endsComponent)
            return at;
    }
    return std::string::npos;
}

} // namespace

std::string WindowsPathForWine(const std::string& path) {
    if (path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':')
        return WithBackslashes(path);

    size_t drive = FindDriveFolder(path);
    if (drive != std::string::npos) {
        size_t letter = drive + 6;
        std::string rest = path.substr(letter + 1);
        if (rest.empty())
            rest = "\\";
        return std::string(1, UpperAscii(path[letter])) + ":" + WithBackslashes(rest);
    }

    std::string rest = path;
    while (!rest.empty() && IsSeparator(rest.front()))
        rest.erase(rest.begin());
    return "Z:\\" + WithBackslashes(rest);
}

} // namespace ardunel
