/*
 * Reads numbers, words and marks from text in the manner of scanf. TextScanner moves one position
 * through the text, and each read reports Ok, End when no text is left, or Failed; ScanFormatted
 * walks a format string, picks the matching read for each conversion and collects the values until
 * something does not match. A read that fails leaves its output unchanged but does not move the
 * position back, so a caller cannot simply retry from the same place.
 */
#include "formats/values/formatted_input.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace ardunel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Converts a decimal number as the C library's strtof does: correctly rounded to single
// precision, infinity past the largest float, a tiny number rounding towards zero.
float ToFloat(std::string_view number) {
    float value = 0;
    const char* first = number.data();
    const char* last = number.data() + number.size();
    // from_chars refuses a leading plus sign, though it takes a minus. The number must not be
    // empty, which ReadReal ensures by demanding a digit.
    if (*first == '+')
        ++first;
    auto [end, error] = std::from_chars(first, last, value);
    if (error == std::errc())
        return value;
    // Out of single-precision range: decide by the size in double precision.
    double wide = 0;
    std::from_chars(first, last, wide);
    // 1e39 lies above the largest float, about 3.4e38, and becomes infinity; 1e-50 is an ordinary
    // double that the cast below turns into 0.
    if (std::fabs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
        return std::copysign(std::numeric_limits<float>::infinity(), static_cast<float>(wide));
    return static_cast<float>(wide);
}

struct ParsedSet {
    std::string members;
    bool negated = false;
};

// Parses the set of a "%[" conversion starting after the "["; a "]" right after "[" or "[^"
// belongs to the set. Returns false when the format ends before the closing "]".
bool ParseSet(std::string_view format, size_t& index, ParsedSet& set) {
    if (index < format.size() && format[index] == '^') {
        set.negated = true;
        ++index;
    }
    // In "%[^]x]" the first "]" joins the set, x follows, and the second "]" closes it. A hyphen
    // is stored like other characters, with no meaning as a range.
    if (index < format.size() && format[index] == ']')
        set.members += format[index++];
    while (index < format.size() && format[index] != ']')
        set.members += format[index++];
    if (index >= format.size())
        return false;
    ++index;
    return true;
}

} // namespace

// ReadWord's excluded characters repeat this set; change both together, or a word could end at a
// character SkipWhiteSpace does not pass over.
bool IsScanSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void TextScanner::SkipWhiteSpace() {
    while (!AtEnd() && IsScanSpace(Peek()))
        ++position_;
}

ScanStatus TextScanner::ReadWord(std::string& out, size_t maxBytes) {
    return ReadSkippingRun(out, " \t\n\v\f\r", maxBytes);
}

ScanStatus TextScanner::ReadSkippingRun(std::string& out, std::string_view excluded,
                                        size_t maxBytes) {
    SkipWhiteSpace();
    return ReadRun(out, excluded, maxBytes);
}

ScanStatus TextScanner::ReadRun(std::string& out, std::string_view excluded, size_t maxBytes) {
    if (AtEnd())
        return ScanStatus::End;
    size_t start = position_;
    while (!AtEnd() && excluded.find(Peek()) == std::string_view::npos)
        ++position_;
    size_t length = position_ - start;
    // An overlong run fails instead of being cut, and stays consumed: "abc" with maxBytes 2 leaves
    // the position after the c. With an excluded character first, nothing is consumed.
    if (length == 0 || length > maxBytes)
        return ScanStatus::Failed;
    out.assign(text_.substr(start, length));
    return ScanStatus::Ok;
}

ScanStatus TextScanner::ReadMark(char& out) {
    SkipWhiteSpace();
    return ReadRawChar(out);
}

ScanStatus TextScanner::ReadRawChar(char& out) {
    if (AtEnd())
        return ScanStatus::End;
    out = text_[position_++];
    return ScanStatus::Ok;
}

ScanStatus TextScanner::ReadInteger(int32_t& out) {
    SkipWhiteSpace();
    if (AtEnd())
        return ScanStatus::End;
    bool negative = false;
    if (Peek() == '+' || Peek() == '-') {
        negative = Peek() == '-';
        ++position_;
    }
    if (AtEnd() || !IsDigit(Peek()))
        return ScanStatus::Failed;
    // Accumulated as a negative number so that the lowest int32 fits.
    int64_t value = 0;
    bool outOfRange = false;
    constexpr int64_t kLowest = std::numeric_limits<int32_t>::min();
    while (!AtEnd() && IsDigit(Peek())) {
        // Once out of range the value stays put, so int64 cannot overflow however many digits
        // follow; the digits are still consumed.
        if (!outOfRange) {
            value = value * 10 - (Peek() - '0');
            outOfRange = value < kLowest;
        }
        ++position_;
    }
    if (!negative)
        value = -value;
    // 2147483648 without a sign passes the loop as -2147483648 and is caught here after negation;
    // with a minus it is the lowest int32 and is accepted.
    if (outOfRange || value > std::numeric_limits<int32_t>::max())
        return ScanStatus::Failed;
    out = static_cast<int32_t>(value);
    return ScanStatus::Ok;
}

ScanStatus TextScanner::ReadReal(float& out) {
    SkipWhiteSpace();
    if (AtEnd())
        return ScanStatus::End;
    size_t start = position_;
    if (Peek() == '+' || Peek() == '-')
        ++position_;
    size_t digits = 0;
    while (!AtEnd() && IsDigit(Peek())) {
        ++position_;
        ++digits;
    }
    if (!AtEnd() && Peek() == '.') {
        ++position_;
        while (!AtEnd() && IsDigit(Peek())) {
            ++position_;
            ++digits;
        }
    }
    // Digits on either side of the point suffice, so "5." and ".5" pass, while "." and "-" fail.
    if (digits == 0)
        return ScanStatus::Failed;
    size_t mantissaEnd = position_;
    size_t numberEnd = mantissaEnd;
    if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
        ++position_;
        if (!AtEnd() && (Peek() == '+' || Peek() == '-'))
            ++position_;
        bool exponentDigits = false;
        while (!AtEnd() && IsDigit(Peek())) {
            ++position_;
            exponentDigits = true;
        }
        // Without exponent digits the number ends at the mantissa although the marker is consumed:
        // "1.5e+x" gives 1.5 and leaves the position at x.
        if (exponentDigits)
            numberEnd = position_;
    }
    out = ToFloat(text_.substr(start, numberEnd - start));
    return ScanStatus::Ok;
}

std::vector<ScanValue> ScanFormatted(std::string_view input, std::string_view format) {
    std::vector<ScanValue> values;
    TextScanner scanner(input);
    size_t index = 0;
    while (index < format.size()) {
        char directive = format[index++];
        if (IsScanSpace(directive)) {
            scanner.SkipWhiteSpace();
            continue;
        }
        if (directive != '%' || (index < format.size() && format[index] == '%')) {
            if (directive == '%')
                ++index;
            if (scanner.AtEnd() || scanner.Peek() != directive)
                break;
            scanner.Advance();
            continue;
        }
        // A field width is skipped without effect, so "%5d" reads as "%d" does.
        while (index < format.size() && IsDigit(format[index]))
            ++index;
        if (index >= format.size())
            break;
        char conversion = format[index++];
        if (conversion == 'd') {
            int32_t number = 0;
            if (scanner.ReadInteger(number) != ScanStatus::Ok)
                break;
            values.emplace_back(number);
        } else if (conversion == 'f') {
            float number = 0;
            if (scanner.ReadReal(number) != ScanStatus::Ok)
                break;
            values.emplace_back(number);
        } else if (conversion == '[') {
            ParsedSet set;
            // A set without "^" ends the scan, since ReadRun takes the characters to stop at, not
            // those to accept.
            if (!ParseSet(format, index, set) || !set.negated)
                break;
            std::string text;
            if (scanner.ReadRun(text, set.members, std::numeric_limits<size_t>::max()) !=
                ScanStatus::Ok)
                break;
            values.emplace_back(std::move(text));
        } else {
            break;
        }
    }
    // Holds the values read before the first mismatch: "3;1.5" with "%d,%f" gives 3 alone.
    return values;
}

} // namespace ardunel
