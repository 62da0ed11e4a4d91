/*
 * Checks the three outcomes of Utf8ToWindows1252: text the code page holds comes back converted, a
 * character it lacks is reported in `unconvertible` with `bytes` left empty, and input that is not
 * valid UTF-8 comes back unchanged with nothing reported.
 */
#include "platform/windows_path.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(Utf8ToWindows1252, ConvertsWhatTheCodePageHolds) {
    // C3 A9 decodes to U+00E9, which keeps its number as byte E9. The euro sign is U+20AC and
    // becomes 80, in the range 80 to 9F where the code page departs from Latin-1.
    struct {
        const char* label;
        std::string utf8;
        std::string expected;
    } const cases[] = {
        {"ASCII", "Z:\\levels\\be.grf", "Z:\\levels\\be.grf"},
        {"Latin-1 letter", "caf\xC3\xA9", "caf\xE9"},
        {"last Latin-1 letter", "\xC3\xBF", "\xFF"},
        {"no-break space", "\xC2\xA0", "\xA0"},
        {"euro sign", "\xE2\x82\xAC", "\x80"},
        {"S with caron", "\xC5\xA0", "\x8A"},
        {"Y with diaeresis", "\xC5\xB8", "\x9F"},
        {"right single quote", "\xE2\x80\x99", "\x92"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Windows1252Text converted = Utf8ToWindows1252(c.utf8);
        EXPECT_FALSE(converted.unconvertible);
        EXPECT_EQ(converted.bytes, c.expected);
    }
}

TEST(Utf8ToWindows1252, NamesTheFirstCharacterTheCodePageLacks) {
    // The first path holds two characters that cannot be converted; only the earlier one, E4 B8 AD
    // or U+4E2D, is reported.
    struct {
        const char* label;
        std::string utf8;
        char32_t expected;
    } const cases[] = {
        {"CJK", "/levels/\xE4\xB8\xAD\xE6\x96\x87/be.grf", 0x4E2D},
        {"C1 control, which 1252 puts other characters at", "\xC2\x81", 0x81},
        {"Cyrillic", "\xD0\x96", 0x416},
        {"outside the basic plane", "\xF0\x9F\x98\x80", 0x1F600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Windows1252Text converted = Utf8ToWindows1252(c.utf8);
        // Has to stop the test on failure, because the next line dereferences the value.
        ASSERT_TRUE(converted.unconvertible);
        EXPECT_EQ(*converted.unconvertible, c.expected);
        EXPECT_EQ(converted.bytes, "");
    }
    // Pads to four hex digits and lets longer numbers run on.
    EXPECT_EQ(CodePointName(0x4E2D), "U+4E2D");
    EXPECT_EQ(CodePointName(0xE9), "U+00E9");
    EXPECT_EQ(CodePointName(0x1F600), "U+1F600");
}

// Such text is taken to be in a single-byte code page already.
TEST(Utf8ToWindows1252, KeepsTextThatIsNotUtf8ByteForByte) {
    // Checking the lead and continuation bits alone is not enough: C0 AF would then decode to 2F
    // and the text would change.
    const std::string cases[] = {
        "/levels/caf\xE9/be.grf", // Latin-1
        "\xC3",                   // a sequence cut short
        "\xC3(",                  // a lead byte without its continuation
        "\x80",                   // a stray continuation byte
        "\xC0\xAF",               // an overlong "/"
        "\xED\xA0\x80",           // a surrogate
        "\xF4\x90\x80\x80",       // past U+10FFFF
        "\xF8\x88\x80\x80\x80",   // a five-byte form
    };
    for (const std::string& text : cases) {
        Windows1252Text converted = Utf8ToWindows1252(text);
        EXPECT_FALSE(converted.unconvertible);
        EXPECT_EQ(converted.bytes, text);
    }
}

} // namespace
} // namespace ardunel
