#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ardunel {

// Names in a level are bytes in the game's code page, Windows-1252; paths and the program's own
// text are UTF-8. Reports for other programs (JSON, SARIF, JUnit) must be UTF-8 throughout.

// The length of the valid UTF-8 sequence at the start of `text`, or 0 when it is none (an
// overlong form, a surrogate, a code point past U+10FFFF, a cut sequence).
size_t Utf8SequenceLength(std::string_view text);

bool IsValidUtf8(std::string_view text);

// Each byte as the character Windows-1252 gives it, in UTF-8; the five bytes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) become the control characters of the same number, as Windows
// itself decodes them, so that no byte is lost.
std::string Windows1252ToUtf8(std::string_view bytes);

// Text of either kind as UTF-8: kept when it is valid UTF-8, else read as Windows-1252.
std::string AsUtf8(std::string_view text);

// The bytes in lower-case hexadecimal, two digits each.
std::string HexBytes(std::string_view bytes);

bool IsAscii(std::string_view text);

} // namespace ardunel
