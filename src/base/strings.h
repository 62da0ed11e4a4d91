#pragma once

#include <string>
#include <string_view>

namespace ardunel {

// Byte strings compared and changed with ASCII case rules only: names in the game's files are
// byte strings in no particular code page, so only A to Z have a case.

// ASCII letters A to Z lower-cased; every other byte kept.
std::string ToLower(std::string text);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// True when `text` ends in `ending`, ignoring ASCII case.
bool EndsWithIgnoringCase(std::string_view text, std::string_view ending);

// True when `text`, after leading white space and a sign, starts with "0x" or "0X": the C
// library's number readers take such text as a hexadecimal number, which a level maker typing an
// offset never means.
bool StartsWithHexPrefix(std::string_view text);

} // namespace ardunel
