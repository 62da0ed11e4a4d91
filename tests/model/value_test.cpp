/*
 * Checks the tree of named, typed values: lookups by name, edits in place, the destruction of very
 * deep trees and the ordered table that owns values by name. Small helpers make one value each,
 * and the tests hang these under a group, where their order matters because a lookup settles on
 * the first member of that name. Queries on a null pointer or on a value that is not a group
 * answer with a default or a plain no.
 */
#include "model/value.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

std::unique_ptr<Value> MakeInt(std::string name, int32_t number) {
    auto value = MakeValue(ValueType::Int, std::move(name));
    value->SetInt(number);
    return value;
}

std::unique_ptr<Value> MakeFloat(std::string name, float number) {
    auto value = MakeValue(ValueType::Float, std::move(name));
    value->SetFloat(number);
    return value;
}

std::unique_ptr<Value> MakeString(std::string name, std::string text) {
    auto value = MakeValue(ValueType::String, std::move(name));
    value->text = std::move(text);
    return value;
}

std::unique_ptr<Value> MakeGroup(std::string name) {
    return MakeValue(ValueType::Group, std::move(name));
}

TEST(ValueQueries, FirstMemberOfANameWinsEveryLookup) {
    auto group = MakeGroup("Box");
    group->children.push_back(MakeInt("Height", 5));
    group->children.push_back(MakeFloat("Height", 2.0f));

    EXPECT_EQ(FindChild(group.get(), "Height"), group->children[0].get());
    EXPECT_TRUE(HasInt(group.get(), "Height", 5));
    EXPECT_FALSE(HasInt(group.get(), "Height", 6));
    // The first Height is an Int, so the default 1.0 comes back; the search does not go on to the
    // Float of 2.0 behind it.
    EXPECT_FLOAT_EQ(GetFloat(group.get(), "Height", 1.0f), 1.0f);
    EXPECT_TRUE(HasValue(group.get(), "Height", ValueType::Int));
    // The name picks the member first and the type is compared afterwards, so the later Float does
    // not count.
    EXPECT_FALSE(HasValue(group.get(), "Height", ValueType::Float));
    EXPECT_TRUE(HasValue(group.get(), "Height"));
}

TEST(ValueQueries, NamesAreCaseSensitive) {
    auto group = MakeGroup("Box");
    group->children.push_back(MakeString("Class", "CMagnet"));
    EXPECT_EQ(FindChild(group.get(), "class"), nullptr);
    EXPECT_EQ(GetClass(group.get()), "CMagnet");
    EXPECT_TRUE(HasString(group.get(), "Class", "CMagnet"));
    EXPECT_FALSE(HasString(group.get(), "Class", "cmagnet"));
    // A longer text that merely begins with the stored one must not match either.
    EXPECT_FALSE(HasString(group.get(), "Class", "CMagnet2"));
}

TEST(ValueQueries, ClassOfAnotherTypeIsEmpty) {
    auto group = MakeGroup("Box");
    group->children.push_back(MakeInt("Class", 3));
    // The number 3 is not turned into text.
    EXPECT_EQ(GetClass(group.get()), "");
}

TEST(ValueQueries, DiffuseReadsThePayloadOfAnyType) {
    auto group = MakeGroup("Box");
    EXPECT_FLOAT_EQ(GetDiffuse(group.get()), 1.0f);
    group->children.push_back(MakeFloat("Diffuse", 0.5f));
    EXPECT_FLOAT_EQ(GetDiffuse(group.get()), 0.5f);

    auto other = MakeGroup("Box");
    // As a single-precision float these bits have exponent 126 and no fraction, which is
    // 2^(126-127) = 0.5. Unlike GetFloat, GetDiffuse does not fall back to its default when the
    // type is another one.
    other->children.push_back(MakeInt("Diffuse", 0x3F000000)); // the bits of 0.5f
    EXPECT_FLOAT_EQ(GetDiffuse(other.get()), 0.5f);
}

TEST(ValueQueries, NoGroupFindsNothing) {
    // The scalar is itself named "Box", so a lookup that compared the value's own name instead of
    // its children's would be caught.
    auto scalar = MakeInt("Box", 1);
    const Value* groups[] = {nullptr, scalar.get()};
    for (const Value* group : groups) {
        EXPECT_EQ(FindChild(group, "Box"), nullptr);
        EXPECT_EQ(GetClass(group), "");
        EXPECT_FALSE(HasValue(group, "Box"));
        EXPECT_FALSE(HasInt(group, "Box", 1));
        // Asking for false must fail too: a missing member is not the same as one that holds
        // false.
        EXPECT_FALSE(HasBool(group, "Box", false));
        EXPECT_FALSE(HasString(group, "Box", ""));
        EXPECT_FLOAT_EQ(GetFloat(group, "Box", 3.0f), 3.0f);
        EXPECT_FLOAT_EQ(GetDiffuse(group), 1.0f);
    }
    // A scalar must not gain children, so there is nothing to return but null.
    EXPECT_EQ(FindOrAddChild(scalar.get(), "Box"), nullptr);
    EXPECT_TRUE(scalar->children.empty());
}

TEST(ValueQueries, HasBool) {
    auto group = MakeGroup("Box");
    auto flag = MakeValue(ValueType::Bool, "Solid");
    flag->SetBool(true);
    group->children.push_back(std::move(flag));
    EXPECT_TRUE(HasBool(group.get(), "Solid", true));
    EXPECT_FALSE(HasBool(group.get(), "Solid", false));
}

TEST(ValueEdits, SetFloatAppendsOrChangesInPlace) {
    auto group = MakeGroup("Box");
    group->children.push_back(MakeInt("Height", 5));
    SetFloat(group.get(), "ext_ImportScale", 2.0f);
    ASSERT_EQ(group->children.size(), 2u);
    EXPECT_EQ(group->children[1]->name, "ext_ImportScale");
    EXPECT_EQ(group->children[1]->type, ValueType::Float);

    group->children.push_back(MakeInt("Width", 1));
    // Height is neither last nor a Float, so this shows that the member keeps its place, that its
    // type changes from Int to Float and that no fourth member appears.
    SetFloat(group.get(), "Height", 2.0f);
    ASSERT_EQ(group->children.size(), 3u);
    EXPECT_EQ(group->children[0]->type, ValueType::Float);
    EXPECT_FLOAT_EQ(group->children[0]->FloatValue(), 2.0f);
}

TEST(ValueEdits, ClearValueLeavesAnEmptyInt) {
    auto group = MakeGroup("Box");
    group->children.push_back(MakeInt("Height", 5));
    // Both start at something other than -1, so that the reset is visible.
    group->tableIndex = 4;
    group->nameOrdinal = 2;
    ClearValue(*group);
    EXPECT_EQ(group->type, ValueType::Int);
    EXPECT_EQ(group->IntValue(), 0);
    EXPECT_TRUE(group->children.empty());
    EXPECT_EQ(group->tableIndex, -1);
    EXPECT_EQ(group->nameOrdinal, -1);
}

TEST(ValueLifetime, DeeplyNestedGroupsAreDestroyedWithoutRecursion) {
    auto root = MakeGroup("Root");
    Value* tail = root.get();
    // Destroying nested unique_ptrs normally takes nested destructor calls for every level. At
    // 200000 levels even 100 bytes a level would need 20 MB of stack, more than the usual 8 MB.
    // Building the chain from its tail needs no recursion.
    for (int i = 0; i < 200000; ++i) {
        tail->children.push_back(MakeGroup("Inner"));
        tail = tail->children.back().get();
    }
    root.reset(); // must not exhaust the stack
    SUCCEED();
}

TEST(ValueTableTest, OrdersNamesByteWise) {
    ValueTable table;
    for (const char* name : {"b", "B", "a", "ab", "\xC3\xA9", "A"})
        ASSERT_TRUE(table.Insert(name, MakeGroup(name)));
    std::vector<std::string> order;
    for (const auto& [name, value] : table)
        order.push_back(name);
    // Upper case sorts before lower case (0x42 before 0x61), and "a" before the longer "ab". The
    // byte 0xC3 comes last only when bytes compare as unsigned; as a signed char it would be
    // negative and come first.
    EXPECT_EQ(order, (std::vector<std::string>{"A", "B", "a", "ab", "b", "\xC3\xA9"}));
}

TEST(ValueTableTest, InsertKeepsTheFirstAndLeavesTheRejectedValueWithTheCaller) {
    ValueTable table;
    ASSERT_TRUE(table.Insert("Box", MakeGroup("Box")));
    auto second = MakeGroup("Box");
    Value* kept = table.Find("Box");
    // std::move by itself moves nothing; Insert takes the value only when it accepts it, so
    // `second` is still set after the refusal.
    EXPECT_FALSE(table.Insert("Box", std::move(second)));
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(table.Find("Box"), kept);

    // Ownership goes back to the caller, so `kept` stays valid for as long as `removed` lives.
    auto removed = table.Remove("Box");
    EXPECT_EQ(removed.get(), kept);
    EXPECT_EQ(table.Find("Box"), nullptr);
    EXPECT_EQ(table.Remove("Box"), nullptr);
}

} // namespace
} // namespace ardunel
