/*
 * Checks the grammar of values by parsing short texts and comparing a compact picture of the
 * result. ParseAll runs ParseValue over a text until the scanner is at its end and joins the
 * pictures made by Describe, or gives "invalid" at the first value that fails. Further tests cover
 * the limits on token length and nesting, and NUL bytes. The last one drives the scanner itself,
 * because it needs the position left behind by a failure.
 */
#include "formats/values/value_text.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

// A compact picture of a value tree: type letter, name and payload; groups list their members in
// braces.
std::string Describe(const Value& value) {
    std::string text = value.name + ":";
    switch (value.type) {
    case ValueType::Bool:
        return text + (value.BoolValue() ? "true" : "false");
    case ValueType::Int:
        return text + std::to_string(value.IntValue());
    case ValueType::Float: {
        char buffer[32];
        // The f at the end tells a float from an int of the same value: "float a = 1" becomes a:1f
        // and "int a = 1" becomes a:1.
        std::snprintf(buffer, sizeof buffer, "%gf", static_cast<double>(value.FloatValue()));
        return text + buffer;
    }
    case ValueType::String:
        return text + "\"" + value.text + "\"";
    case ValueType::Group: {
        text += "{";
        for (size_t i = 0; i < value.children.size(); ++i)
            text += (i ? " " : "") + Describe(*value.children[i]);
        return text + "}";
    }
    }
    // Reached only when the type is none of those above.
    return text + "?";
}

// Parses values until the text ends; the pictures of the values, or "invalid".
std::string ParseAll(std::string_view text) {
    TextScanner scanner(text);
    std::string result;
    // Blanks are skipped before each look at AtEnd; otherwise trailing white space would be parsed
    // as one more value and make the text invalid.
    scanner.SkipWhiteSpace();
    while (!scanner.AtEnd()) {
        Value value;
        if (!ParseValue(scanner, value))
            return "invalid";
        result += (result.empty() ? "" : " ") + Describe(value);
        scanner.SkipWhiteSpace();
    }
    return result;
}

struct ParseCase {
    const char* text;
    const char* expected;
};

// Type words and true or false match in any letter case. A word runs to the next blank, so "true}"
// is invalid, while a number ends at the brace and "1.5}" closes the group. The opening brace may
// be missing, and the end of the text closes open groups. Whatever is stuck to a closing brace is
// dropped with it: "}}" closes one group, not two, and "}trailing" closes one as well.
TEST(ParseValue, Grammar) {
    const ParseCase cases[] = {
        {"", ""},
        {" \n\t ", ""},
        {"int Height = 5", "Height:5"},
        {"INT Height = 5 Bool B = True FLOAT f = -2.5", "Height:5 B:true f:-2.5f"},
        {"bool b = FALSE", "b:false"},
        {"int x=5", "x:5"},
        {"int x =5", "x:5"},
        {"int x= 5", "x:5"},
        {"int\nx\n=\n5", "x:5"},
        {"float f = 1e", "f:1f"},
        {"string s = \"  a b  \"", "s:\"  a b  \""},
        {"string s=\"x\"int i=1", "s:\"x\" i:1"},
        {"group Box = { float a = 1.5}", "Box:{a:1.5f}"},
        {"group Box ={int a = 1 }", "Box:{a:1}"},
        {"group Box = float a = 1 }", "Box:{a:1f}"},
        {"group Box = }", "Box:{}"},
        {"group Box = {", "Box:{}"},
        {"group G = { int a = 1", "G:{a:1}"},
        {"group G = { int a = 1 }trailing int b = 2", "G:{a:1} b:2"},
        {"group O = { group I = { int a = 1 }} int b = 2 }", "O:{I:{a:1} b:2}"},
        {"group O = { group I = { int a = 1 } } int b = 2", "O:{I:{a:1}} b:2"},
        {"group G = { int a = 1 int a = 2.0 }", "G:{a:1 a:invalid}"},
        {"bool b = true}", "invalid"},
        {"group Box = { bool b = true}", "invalid"},
        {"string s = \"\"", "invalid"},
        {"string s = \"a\tb\"", "invalid"},
        {"string s = \"a\nb\"", "invalid"},
        {"string s = x", "invalid"},
        {"string s = \"open", "invalid"},
        {"int a = 3.7", "invalid"},
        {"int a = 0x10", "invalid"},
        {"int a = 2147483648", "invalid"},
        {"int a = 1}", "invalid"},
        {"bool b = yes", "invalid"},
        {"double d = 1", "invalid"},
        {"int a 5", "invalid"},
        {"int = 5", "invalid"},
        {"group G", "invalid"},
        {"group G = ", "invalid"},
        {"int a = ", "invalid"},
        {"}", "invalid"},
    };
    for (const ParseCase& c : cases) {
        std::string expected = c.expected;
        // ParseAll gives no partial picture, so a row that has "invalid" anywhere, such as "G:{a:1
        // a:invalid}", expects the whole text to fail.
        if (expected.find("invalid") != std::string::npos)
            expected = "invalid";
        EXPECT_EQ(ParseAll(c.text), expected) << c.text;
    }
}

TEST(ParseValue, TokensLongerThan127BytesAreInvalid) {
    std::string name127(127, 'n');
    std::string text127(127, 't');
    EXPECT_EQ(ParseAll("int " + name127 + " = 1"), name127 + ":1");
    EXPECT_EQ(ParseAll("int " + name127 + "n = 1"), "invalid");
    EXPECT_EQ(ParseAll("string s = \"" + text127 + "\""), "s:\"" + text127 + "\"");
    EXPECT_EQ(ParseAll("string s = \"" + text127 + "t\""), "invalid");
    // Blanks do not count towards the limit: 126 of them stand between the type and the name.
    EXPECT_EQ(ParseAll("int" + std::string(125, ' ') + " a = 1"), "a:1");
    EXPECT_EQ(ParseAll(std::string(128, 'i') + " a = 1"), "invalid");
}

TEST(ParseValue, NulBytesMakeAValueInvalid) {
    // The lengths are given because a std::string made from a bare literal would end at the first
    // NUL.
    EXPECT_EQ(ParseAll(std::string("int a\0b = 1", 11)), "invalid");
    EXPECT_EQ(ParseAll(std::string("string s = \"a\0\"", 15)), "invalid");
}

TEST(ParseValue, NestingIsLimited) {
    std::string deep;
    // These groups leave room for exactly one more level, which the int takes. Putting another
    // group around the int goes one level too deep. The missing closing braces do not matter, as
    // the end of the text closes groups.
    for (int i = 0; i < kMaxValueDepth - 1; ++i)
        deep += "group g = { ";
    EXPECT_NE(ParseAll(deep + "int a = 1"), "invalid");
    EXPECT_EQ(ParseAll(deep + "group g = { int a = 1"), "invalid");
    std::string deeper;
    // A very long chain of group headers must come back as invalid rather than exhaust the stack.
    for (int i = 0; i < 200000; ++i)
        deeper += "group g ";
    EXPECT_EQ(ParseAll(deeper), "invalid");
}

TEST(ParseValue, StopsWhereTheFailingTokenEnds) {
    struct Case {
        const char* text;
        // Offset just after the last byte taken. In the tab row the quote is at 11, the a at 12
        // and the tab at 13; the tab is taken where the closing quote was due, which gives 14.
        size_t stop;
    };
    const Case cases[] = {
        {"int a = 3.7", 11},    // the int ends at "." and ".7" is read as the next type word
        {"int a = x", 8},       // the x does not start a number and is not taken
        {"bool b = maybe", 14}, // the word is taken whole
        {"string s = \"a\tb\"", 14},
    };
    for (const Case& c : cases) {
        TextScanner scanner(c.text);
        for (;;) {
            Value value;
            if (!ParseValue(scanner, value))
                break;
            // A good value may come before the failing one, as the int 3 does in the first row.
            // Reaching the end here would mean that the next failure came from a lack of text and
            // not from the bad token.
            ASSERT_FALSE(scanner.AtEnd()) << c.text;
        }
        EXPECT_EQ(scanner.Position(), c.stop) << c.text;
    }
}

} // namespace
} // namespace ardunel
