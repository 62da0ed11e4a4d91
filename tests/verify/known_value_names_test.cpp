#include "verify/known_value_names.h"
#include "verify/name_pattern.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

TEST(MatchesPattern, FollowsTheFirstIntegerField) {
    struct Case {
        const char* name;
        const char* pattern;
        bool matches;
    };
    const Case cases[] = {
        {"Anim05", "Anim%02d", true},
        {"Anim5x", "Anim%02d", true},  // one digit is enough; the rest is not looked at
        {"Anim123", "Anim%02d", true}, // the width does not decide the match
        {"Anim", "Anim%02d", false},   // no digit follows
        {"Animx1", "Anim%02d", false},
        {"anim05", "Anim%02d", false}, // literal text is compared case-sensitively
        {"Action", "A%d", false},
        {"A-7", "A%d", true},
        {"A+7", "A%d", true},
        {"A 7", "A%d", true}, // the number field skips white space
        {"A-", "A%d", false},
        {"AI  Command3", "AI Command%d", true}, // white space matches any run
        {"AICommand3", "AI Command%d", true},   // ... including none
        {"Anim5", "Anim%dFrame%d", true},       // only the first field counts
        {"Name5", "Name%s", false},             // not an integer field
        {"50%5", "50%%%d", true},               // a doubled percent sign is a literal one
        {"Detail", "Detail", false},            // no field at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.matches) << c.name << " / " << c.pattern;
}

TEST(NormaliseValueName, GivesTheKnownSpelling) {
    NameSet known{"Anim%02d", "Class", "A%d", "AI Command"};
    KnownValueIndex index;
    BuildKnownValueIndex(known, index);
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"ANIM05", "Anim05"},   {"class", "Class"},
        {"Classic", "Classic"}, {"anim5x", "Anim5x"},
        {"Anim", "Anim"},       {"Action", "Action"},
        {"a12", "A12"},         {"ai command", "AI Command"},
        {"An", "An"},           {"", ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        NormaliseValueName(index, name);
        EXPECT_EQ(name, c.expected) << c.name;
    }
}

TEST(NormaliseValueName, EmptyIndexChangesNothing) {
    KnownValueIndex index;
    std::string name = "class";
    NormaliseValueName(index, name);
    EXPECT_EQ(name, "class");
}

TEST(NormaliseValueNames, RenamesTheGroupAndEveryMember) {
    KnownValueIndex index;
    BuildKnownValueIndex({"Class", "Anim%02d", "Sounds"}, index);
    auto group = MakeValue(ValueType::Group, "class");
    group->children.push_back(MakeValue(ValueType::String, "CLASS"));
    auto sounds = MakeValue(ValueType::Group, "sounds");
    sounds->children.push_back(MakeValue(ValueType::Int, "anim7"));
    sounds->children.push_back(MakeValue(ValueType::Int, "Other"));
    group->children.push_back(std::move(sounds));

    NormaliseValueNames(index, *group);
    EXPECT_EQ(group->name, "Class");
    EXPECT_EQ(group->children[0]->name, "Class");
    EXPECT_EQ(group->children[1]->name, "Sounds");
    EXPECT_EQ(group->children[1]->children[0]->name, "Anim7");
    EXPECT_EQ(group->children[1]->children[1]->name, "Other");
}

} // namespace
} // namespace ardunel
