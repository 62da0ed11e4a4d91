/*
 * Folds case through one function that knows only A to Z, so results do not depend on the locale,
 * and spots hexadecimal prefixes ahead of number parsing.
 */
#include "base/strings.h"

#include <algorithm>

namespace ardunel {

namespace {

char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

std::string ToLower(std::string text) {
    for (char& c : text)
        c = LowerAscii(c);
    return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view ending) {
    // The size test must come first: a longer ending would wrap the subtraction and make substr
    // throw.
    return text.size() >= ending.size() &&
           EqualsIgnoringCase(text.substr(text.size() - ending.size()), ending);
}

bool StartsWithHexPrefix(std::string_view text) {
    size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at == std::string_view::npos)
        return false;
    if (text[at] == '+' || text[at] == '-')
        ++at;
    // After a lone sign `at` equals the size, so the size test guards both look-ups.
    return text.size() >= at + 2 && text[at] == '0' && (text[at + 1] == 'x' || text[at + 1] == 'X');
}

} // namespace ardunel
