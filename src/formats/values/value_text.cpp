/*
 * Parses one value by recursive descent. ParseValueAt reads the type word, the name and the "=",
 * then hands over to the payload reader for that type; ReadGroup calls ParseValueAt again for its
 * members, so nested groups recurse between the two. The shared TextScanner carries the position
 * and is never moved back, so after a failure it still stands where reading stopped, and the
 * caller can report that place.
 */
#include "formats/values/value_text.h"

#include "base/strings.h"

#include <optional>
#include <string_view>

namespace ardunel {

namespace {

// A name ends at a space, tab, line feed or "=", so "int count=5" gives the name "count" and
// leaves the "=" for ReadMark.
constexpr std::string_view kNameStops = " \t\n=";
constexpr std::string_view kQuotedStops = "\n\t\"";

std::optional<ValueType> TypeFromWord(std::string_view word) {
    if (EqualsIgnoringCase(word, "bool"))
        return ValueType::Bool;
    if (EqualsIgnoringCase(word, "int"))
        return ValueType::Int;
    if (EqualsIgnoringCase(word, "float"))
        return ValueType::Float;
    if (EqualsIgnoringCase(word, "string"))
        return ValueType::String;
    if (EqualsIgnoringCase(word, "group"))
        return ValueType::Group;
    return std::nullopt;
}

// A text with a NUL byte comes from a binary file; it could not even be held as a name.
bool HasNul(std::string_view text) {
    return text.find('\0') != std::string_view::npos;
}

bool ReadToken(TextScanner& scanner, std::string& out) {
    return scanner.ReadWord(out, kMaxValueTokenBytes) == ScanStatus::Ok && !HasNul(out);
}

// The word runs up to the next white space, so "true }" reads as true, while "true}" matches
// neither word and fails.
bool ReadBool(TextScanner& scanner, Value& target) {
    std::string word;
    if (!ReadToken(scanner, word))
        return false;
    if (EqualsIgnoringCase(word, "true"))
        target.SetBool(true);
    else if (EqualsIgnoringCase(word, "false"))
        target.SetBool(false);
    else
        return false;
    return true;
}

bool ReadString(TextScanner& scanner, Value& target) {
    char mark = 0;
    if (scanner.ReadMark(mark) != ScanStatus::Ok || mark != '"')
        return false;
    std::string text;
    // The run stops before a quote, tab or line feed, and the raw read below accepts only the
    // quote. An empty text ("") fails here, because a run needs at least one character.
    if (scanner.ReadRun(text, kQuotedStops, kMaxValueTokenBytes) != ScanStatus::Ok || HasNul(text))
        return false;
    if (scanner.ReadRawChar(mark) != ScanStatus::Ok || mark != '"')
        return false;
    target.text = std::move(text);
    return true;
}

// Declared ahead because ReadGroup and ParseValueAt call each other.
bool ParseValueAt(TextScanner& scanner, Value& target, const std::string* typeWord, int depth);

bool ReadGroup(TextScanner& scanner, Value& target, int depth) {
    scanner.SkipWhiteSpace();
    if (scanner.AtEnd())
        return false;
    if (scanner.Peek() == '{')
        scanner.Advance();
    for (;;) {
        std::string word;
        ScanStatus status = scanner.ReadWord(word, kMaxValueTokenBytes);
        // A file may end inside a group: the group is complete.
        if (status == ScanStatus::End)
            return true;
        if (status != ScanStatus::Ok)
            return false;
        if (word.front() == '}')
            return true;
        auto member = std::make_unique<Value>();
        // The word read to look for "}" is already consumed, so it is passed on as the member's
        // type word.
        if (!ParseValueAt(scanner, *member, &word, depth + 1))
            return false;
        target.children.push_back(std::move(member));
    }
}

bool ParseValueAt(TextScanner& scanner, Value& target, const std::string* typeWord, int depth) {
    // Bounds the recursion, and with it the call stack. The outermost value has depth 0, so the
    // deepest one accepted has depth kMaxValueDepth - 1.
    if (depth >= kMaxValueDepth)
        return false;
    std::string word;
    if (typeWord == nullptr) {
        if (!ReadToken(scanner, word))
            return false;
        typeWord = &word;
    }
    auto type = TypeFromWord(*typeWord);
    if (!type)
        return false;
    target.type = *type;

    if (scanner.ReadSkippingRun(target.name, kNameStops, kMaxValueTokenBytes) != ScanStatus::Ok ||
        HasNul(target.name))
        return false;
    char mark = 0;
    if (scanner.ReadMark(mark) != ScanStatus::Ok || mark != '=')
        return false;

    switch (*type) {
    case ValueType::Bool:
        return ReadBool(scanner, target);
    case ValueType::Int: {
        int32_t number = 0;
        if (scanner.ReadInteger(number) != ScanStatus::Ok)
            return false;
        target.SetInt(number);
        return true;
    }
    case ValueType::Float: {
        float number = 0;
        if (scanner.ReadReal(number) != ScanStatus::Ok)
            return false;
        target.SetFloat(number);
        return true;
    }
    case ValueType::String:
        return ReadString(scanner, target);
    case ValueType::Group:
        return ReadGroup(scanner, target, depth);
    }
    return false;
}

} // namespace

bool ParseValue(TextScanner& scanner, Value& target, const std::string* typeWord) {
    return ParseValueAt(scanner, target, typeWord, 0);
}

} // namespace ardunel
