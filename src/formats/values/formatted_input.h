#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace ardunel {

// The text formats this program reads were written for the C library's formatted input (scanf),
// and files in the wild depend on its quirks: a number stops at the first character that cannot
// continue it, and that character starts the next token; a failed read still consumes what it
// took before the character that made it fail. These readers reproduce that behaviour over
// text held in memory. Numbers are read without regard to the process locale.

// The white space of formatted input: space, tab, line feed, vertical tab, form feed, carriage
// return.
bool IsScanSpace(char c);

enum class ScanStatus {
    Ok,
    Failed, // what comes next does not fit the reader
    End,    // the text ended before the reader had read anything
};

class TextScanner {
public:
    explicit TextScanner(std::string_view text) : text_(text) {}

    size_t Position() const { return position_; }
    bool AtEnd() const { return position_ >= text_.size(); }
    // The character at the position; only valid when not AtEnd.
    char Peek() const { return text_[position_]; }
    void Advance() { ++position_; }

    void SkipWhiteSpace();

    // " %s": one or more characters other than white space. A run longer than `maxBytes` is
    // consumed and fails.
    ScanStatus ReadWord(std::string& out, size_t maxBytes);
    // " %[^...]": white space first, then one or more characters outside `excluded`.
    ScanStatus ReadSkippingRun(std::string& out, std::string_view excluded, size_t maxBytes);
    // "%[^...]": one or more characters outside `excluded`, without skipping white space first.
    ScanStatus ReadRun(std::string& out, std::string_view excluded, size_t maxBytes);
    // " %c"
    ScanStatus ReadMark(char& out);
    // "%c"
    ScanStatus ReadRawChar(char& out);
    // " %d": optional sign and at least one decimal digit. A number outside the signed 32-bit
    // range is consumed and fails.
    ScanStatus ReadInteger(int32_t& out);
    // " %f": sign, digits, optional fraction and optional exponent, at least one digit before
    // the exponent. An "e" or exponent sign that no digit follows is consumed all the same.
    ScanStatus ReadReal(float& out);

private:
    std::string_view text_;
    size_t position_ = 0;
};

// One filled conversion of ScanFormatted.
using ScanValue = std::variant<int32_t, float, std::string>;

// Scans `input` against `format` as the C library's sscanf does, for the directives this program
// uses: white space (matches any run of white space, none included), ordinary characters (must
// appear exactly), "%%", "%d" (a field width is accepted and does not limit the digits), "%f"
// and "%[^set]". Returns the conversions that succeeded, in order, up to the first
// mismatch or failed conversion; any other conversion ends the scan.
std::vector<ScanValue> ScanFormatted(std::string_view input, std::string_view format);

} // namespace ardunel
