#include "base/version.h"

#include <gtest/gtest.h>
#include <string_view>

namespace ardunel {
namespace {

// Users know the program by its window title; it must not change while the version does not.
TEST(Version, TitleAndVersionLineComeFromTheOneVersion) {
    EXPECT_STREQ(kWindowTitle, "Ardunel v0.04");
    EXPECT_EQ(std::string_view(kVersionLine), std::string("Ardunel ") + kArdunelVersion);
}

TEST(Version, TitleWritesTheMinorNumberInTwoDigits) {
    struct Case {
        std::string_view version;
        std::string_view title;
    };
    constexpr Case cases[] = {{"0.4", "X v0.04"}, {"1.12", "X v1.12"}, {"2", "X v2.00"}};
    for (const Case& c : cases)
        EXPECT_EQ(version_text::WindowTitle("X", c.version).View(), c.title) << c.version;
}

} // namespace
} // namespace ardunel
