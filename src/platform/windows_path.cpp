#include "platform/windows_path.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>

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

// The characters of Windows-1252's bytes 0x80 to 0x9F; 0 where the code page has none. The
// bytes 0xA0 to 0xFF are the characters of the same number (Latin-1).
constexpr std::array<char32_t, 32> kWindows1252High = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<char> Windows1252Byte(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<char>(character);
    for (size_t i = 0; i < kWindows1252High.size(); ++i) {
        if (kWindows1252High[i] != 0 && kWindows1252High[i] == character)
            return static_cast<char>(0x80 + i);
    }
    return std::nullopt;
}

// The shape of a UTF-8 sequence, from its first byte.
struct SequenceStart {
    size_t continuationBytes = 0;
    char32_t bits = 0;
    char32_t smallest = 0; // anything below is an overlong form
};

std::optional<SequenceStart> StartOfSequence(unsigned char lead) {
    if (lead < 0x80)
        return SequenceStart{0, lead, 0};
    if ((lead & 0xE0) == 0xC0)
        return SequenceStart{1, char32_t{lead} & 0x1F, 0x80};
    if ((lead & 0xF0) == 0xE0)
        return SequenceStart{2, char32_t{lead} & 0x0F, 0x800};
    if ((lead & 0xF8) == 0xF0)
        return SequenceStart{3, char32_t{lead} & 0x07, 0x10000};
    return std::nullopt;
}

// The characters of UTF-8 text; nothing when the text is not well-formed UTF-8 (a stray or
// missing continuation byte, an overlong form, a surrogate, a value past U+10FFFF).
std::optional<std::u32string> DecodeUtf8(std::string_view text) {
    std::u32string characters;
    size_t at = 0;
    while (at < text.size()) {
        auto start = StartOfSequence(static_cast<unsigned char>(text[at]));
        if (!start || text.size() - at <= start->continuationBytes)
            return std::nullopt;
        char32_t character = start->bits;
        for (size_t k = 1; k <= start->continuationBytes; ++k) {
            auto next = static_cast<unsigned char>(text[at + k]);
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            character = (character << 6) | (next & 0x3F);
        }
        bool surrogate = character >= 0xD800 && character <= 0xDFFF;
        if (character < start->smallest || character > 0x10FFFF || surrogate)
            return std::nullopt;
        characters.push_back(character);
        at += start->continuationBytes + 1;
    }
    return characters;
}

} // namespace

Windows1252Text Utf8ToWindows1252(std::string_view text) {
    std::optional<std::u32string> characters = DecodeUtf8(text);
    if (!characters)
        return {std::string(text), std::nullopt};
    Windows1252Text converted;
    converted.bytes.reserve(characters->size());
    for (char32_t character : *characters) {
        std::optional<char> byte = Windows1252Byte(character);
        if (!byte)
            return {{}, character};
        converted.bytes.push_back(*byte);
    }
    return converted;
}

std::string CodePointName(char32_t character) {
    char name[16];
    std::snprintf(name, sizeof(name), "U+%04X", static_cast<unsigned>(character));
    return name;
}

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
