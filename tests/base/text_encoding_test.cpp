#include "base/text_encoding.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(TextEncoding, Windows1252BytesBecomeTheCharactersTheGameShows) {
    const std::pair<std::string, std::string> cases[] = {
        {"Crate01", "Crate01"},
        {"Kiste\xe4", "Kiste\u00e4"},
        {"\x80\x9f\xa0\xff", "\u20ac\u0178\u00a0\u00ff"},
        // Bytes the code page leaves undefined stay, as the control characters of their number.
        {"\x81\x8d\x8f\x90\x9d", "\u0081\u008d\u008f\u0090\u009d"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(Windows1252ToUtf8(bytes), text) << HexBytes(bytes);
}

TEST(TextEncoding, Utf8IsKeptAndAnythingElseReadAsWindows1252) {
    const std::pair<std::string, std::string> cases[] = {
        {"/home/jörg/level.scn", "/home/jörg/level.scn"},
        {"caf\xe9", "caf\u00e9"},
        {"\xc3", "\u00c3"},                     // a cut sequence
        {"\xc0\xaf", "\u00c0\u00af"},           // an overlong form
        {"\xed\xa0\x80", "\u00ed\u00a0\u20ac"}, // a surrogate
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(AsUtf8(bytes), text) << HexBytes(bytes);
    EXPECT_EQ(HexBytes("K\xe4\x80"), "4be480");
    EXPECT_TRUE(IsAscii("Crate01"));
    EXPECT_FALSE(IsAscii("Kiste\xe4"));
}

} // namespace
} // namespace ardunel
