/*
 * Pins down how TextScanner and ScanFormatted read numbers, words and delimited runs from text.
 * The two number tests are tables: each row gets a fresh scanner, and the status, the position
 * after the read and, on success, the value are compared. The later scanner test chains reads on
 * one scanner, so each read starts where the one before it stopped. ScanFormatted is judged by the
 * number of conversions it returns and, for one line, by their values.
 */
#include "formats/values/formatted_input.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace ardunel {
namespace {

struct IntegerCase {
    const char* text;
    ScanStatus status;
    // Compared only when status is Ok; the 0 in the other rows is a filler.
    int32_t value;
    size_t end; // position after the read
};

// A read takes the longest decimal prefix: "3.7" gives 3 and stops at the point, "0x10" gives 0
// and stops at the x. A number out of range still has all its digits taken, so "2147483648" fails
// at position 10. End means that nothing but white space was left; Failed means that a character
// was there but no valid number came of it.
TEST(TextScanner, ReadsIntegersLikeFormattedInput) {
    const IntegerCase cases[] = {
        {"  42 ", ScanStatus::Ok, 42, 4},
        {"3.7", ScanStatus::Ok, 3, 1},
        {"0x10", ScanStatus::Ok, 0, 1},
        {"+5}", ScanStatus::Ok, 5, 2},
        {"\n\t-2147483648", ScanStatus::Ok, std::numeric_limits<int32_t>::min(), 13},
        {"2147483647", ScanStatus::Ok, 2147483647, 10},
        {"2147483648", ScanStatus::Failed, 0, 10},
        {"-99999999999999999999", ScanStatus::Failed, 0, 21},
        {"-x", ScanStatus::Failed, 0, 1}, // the sign is taken, the x is not
        {" abc", ScanStatus::Failed, 0, 1},
        {" \n ", ScanStatus::End, 0, 3},
        {"", ScanStatus::End, 0, 0},
    };
    for (const IntegerCase& c : cases) {
        TextScanner scanner(c.text);
        int32_t value = 0;
        EXPECT_EQ(scanner.ReadInteger(value), c.status) << c.text;
        EXPECT_EQ(scanner.Position(), c.end) << c.text;
        if (c.status == ScanStatus::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

struct RealCase {
    const char* text;
    ScanStatus status;
    float value;
    size_t end;
};

// Unlike integers, reals out of range are Ok: 1e39 becomes infinity and 1e-50 becomes 0. An
// exponent without digits is taken but has no effect, so "1e+x" is 1 and stops at position 3.
// Values are compared exactly, so "0.1" must give the very float that 0.1f is.
TEST(TextScanner, ReadsRealsLikeFormattedInput) {
    const float inf = std::numeric_limits<float>::infinity();
    const RealCase cases[] = {
        {"1.5}", ScanStatus::Ok, 1.5f, 3},
        {" -0.25", ScanStatus::Ok, -0.25f, 6},
        {".5", ScanStatus::Ok, 0.5f, 2},
        {"5.", ScanStatus::Ok, 5.0f, 2},
        {"+7", ScanStatus::Ok, 7.0f, 2},
        {"1E+05z", ScanStatus::Ok, 100000.0f, 5},
        {"1e", ScanStatus::Ok, 1.0f, 2}, // the e is taken though no digit follows
        {"1.5e}", ScanStatus::Ok, 1.5f, 4},
        {"1e+x", ScanStatus::Ok, 1.0f, 3},
        {"1..2", ScanStatus::Ok, 1.0f, 2},
        {"0.1", ScanStatus::Ok, 0.1f, 3},
        {"1e39", ScanStatus::Ok, inf, 4},
        {"-1e39", ScanStatus::Ok, -inf, 5},
        {"1e-50", ScanStatus::Ok, 0.0f, 5},
        {".", ScanStatus::Failed, 0, 1},
        {"-.", ScanStatus::Failed, 0, 2},
        {"inf", ScanStatus::Failed, 0, 0}, // decimal numbers only
        {"}", ScanStatus::Failed, 0, 0},
        {"  ", ScanStatus::End, 0, 2},
    };
    for (const RealCase& c : cases) {
        TextScanner scanner(c.text);
        float value = 0;
        EXPECT_EQ(scanner.ReadReal(value), c.status) << c.text;
        EXPECT_EQ(scanner.Position(), c.end) << c.text;
        if (c.status == ScanStatus::Ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(TextScanner, WordsNamesAndRuns) {
    // ReadWord stops at a blank and so keeps the brace; the run stops before '=', which ReadMark
    // then takes. ReadMark also passes over the blank before the opening quote, while ReadRun
    // keeps the blank inside "a b" and leaves the closing quote for ReadRawChar.
    TextScanner scanner("  true}  x=5 \"a b\"");
    std::string text;
    ASSERT_EQ(scanner.ReadWord(text, 127), ScanStatus::Ok);
    EXPECT_EQ(text, "true}");
    ASSERT_EQ(scanner.ReadSkippingRun(text, " \t\n=", 127), ScanStatus::Ok);
    EXPECT_EQ(text, "x");
    char mark = 0;
    ASSERT_EQ(scanner.ReadMark(mark), ScanStatus::Ok);
    EXPECT_EQ(mark, '=');
    int32_t number = 0;
    ASSERT_EQ(scanner.ReadInteger(number), ScanStatus::Ok);
    ASSERT_EQ(scanner.ReadMark(mark), ScanStatus::Ok);
    EXPECT_EQ(mark, '"');
    ASSERT_EQ(scanner.ReadRun(text, "\n\t\"", 127), ScanStatus::Ok);
    EXPECT_EQ(text, "a b");
    ASSERT_EQ(scanner.ReadRawChar(mark), ScanStatus::Ok);
    EXPECT_EQ(mark, '"');
    EXPECT_EQ(scanner.ReadWord(text, 127), ScanStatus::End);
}

TEST(TextScanner, RunsLongerThanTheLimitFail) {
    // One byte over the limit of 127 fails, and exactly 127 passes.
    std::string word(128, 'w');
    TextScanner scanner(word);
    std::string text;
    EXPECT_EQ(scanner.ReadWord(text, 127), ScanStatus::Failed);
    std::string word127 = word.substr(1);
    TextScanner exact(word127);
    EXPECT_EQ(exact.ReadWord(text, 127), ScanStatus::Ok);
    // A run must hold at least one byte: a stop character right at the start fails and is not
    // taken.
    TextScanner empty("\"");
    EXPECT_EQ(empty.ReadRun(text, "\"", 127), ScanStatus::Failed);
    EXPECT_EQ(empty.Position(), 0u);
}

// A blank in the format matches any amount of white space, even none. Literals must match in
// letter case too, so "V" against "v" yields 0. "v = 1 2 3" yields 1, because the comma wanted
// after the first number meets the 2. An empty run counts as a failure, which is why "[]" yields
// 0.
TEST(ScanFormatted, CountsConversionsUpToTheFirstFailure) {
    struct Case {
        const char* input;
        const char* format;
        size_t count;
    };
    const Case cases[] = {
        {"v = 1, 2, 3", " v = %f , %f , %f", 3},
        {"  v=1,2,3 trailing", " v = %f , %f , %f", 3},
        {"v = 1, 2", " v = %f , %f , %f", 2},
        {"v = 1 2 3", " v = %f , %f , %f", 1},
        {"V = 1, 2, 3", " v = %f , %f , %f", 0},
        {"[ Geometry ]", " [ %[^] ]", 1},
        {"[]", " [ %[^] ]", 0},
        {"o = \"Box\" , mesh , 3", " o = \"%[^\"]\" , %[^,] , %d", 3},
        {"o = \"\" , mesh", " o = \"%[^\"]\" , %[^,]", 0},
        {"7%", "%d%%", 1},
        {"5 ", "%d %s", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanFormatted(c.input, c.format).size(), c.count) << c.input;

    auto values = ScanFormatted("o = \"Big Box\" ,  mesh  , -3", " o = \"%[^\"]\" , %[^,] , %d");
    // The elements are indexed below, so a wrong size has to end the test here.
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(std::get<std::string>(values[0]), "Big Box");
    EXPECT_EQ(std::get<std::string>(values[1]), "mesh  "); // trailing blanks stay
    EXPECT_EQ(std::get<int32_t>(values[2]), -3);
}

} // namespace
} // namespace ardunel
