#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace ardunel {

// The program's name and version, which both programs print for --version and the reports
// carry. The build reads its project version from the kArdunelVersion line.
inline constexpr const char* kProductName = "Ardunel";
inline constexpr const char* kArdunelVersion = "0.4";

namespace version_text {

// A short text built at compile time, kept 0-terminated for printf.
struct Text {
    std::array<char, 64> chars{};
    size_t size = 0;

    constexpr void Append(std::string_view part) {
        for (char c : part)
            chars[size++] = c;
    }
    constexpr std::string_view View() const { return {chars.data(), size}; }
};

// "Ardunel 0.4".
constexpr Text VersionLine(std::string_view product, std::string_view version) {
    Text text;
    text.Append(product);
    text.Append(" ");
    text.Append(version);
    return text;
}

// "Ardunel v0.04": the window titles have written the minor number in two digits since the
// first releases, and users know the program by that title.
constexpr Text WindowTitle(std::string_view product, std::string_view version) {
    size_t dot = version.find('.');
    std::string_view major = version.substr(0, dot);
    std::string_view minor = dot == std::string_view::npos ? "0" : version.substr(dot + 1);
    Text text;
    text.Append(product);
    text.Append(" v");
    text.Append(major);
    text.Append(".");
    if (minor.size() < 2)
        text.Append("0");
    text.Append(minor);
    return text;
}

inline constexpr Text kVersionLine = VersionLine(kProductName, kArdunelVersion);
inline constexpr Text kWindowTitle = WindowTitle(kProductName, kArdunelVersion);

} // namespace version_text

inline constexpr const char* kVersionLine = version_text::kVersionLine.chars.data();
inline constexpr const char* kWindowTitle = version_text::kWindowTitle.chars.data();

} // namespace ardunel
