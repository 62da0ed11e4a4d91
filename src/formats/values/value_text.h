#pragma once

#include "formats/values/formatted_input.h"
#include "model/value.h"

#include <cstddef>
#include <string>

namespace ardunel {

// Words, names and string texts of the value language hold at most this many bytes; a longer
// one makes its value invalid.
inline constexpr size_t kMaxValueTokenBytes = 127;

// Parses one value of the KScript text language into `target`:
//   type name = payload
// with the type word bool, int, float, string or group (any case). A bool is the word true or
// false (any case), an int and a float a number, a string a non-empty text in double quotes
// without tab or line break, and a group an optional "{", its members, and a word that starts
// with "}" (or the end of the text). `typeWord` is the type word when the caller has already
// read it, else null. Returns false when the text does not form a valid value; the scanner then
// stands where parsing stopped and `target` may hold part of the value.
bool ParseValue(TextScanner& scanner, Value& target, const std::string* typeWord = nullptr);

} // namespace ardunel
