/*
 * Checks a set of names built once from a list of objects, which answers only whether a name
 * occurs. Unlike an index that looks names up in the list, it holds its own copies, so the list
 * may change or go away afterwards. The cases cover repeated, empty, long and similar names.
 */
#include "base/name_index.h"
#include "support/named_list.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace ardunel {
namespace {

using test::ListOf;
using test::Named;
using test::NamedList;

struct NameIndexCase {
    const char* what;
    std::vector<std::string> indexed;
    std::vector<std::string> present;
    std::vector<std::string> absent;
};

TEST(NameIndex, FindsExactlyTheNamesOfTheList) {
    // Names with a zero byte are built with an explicit length. Without it the string would end at
    // the zero and become "a", which that case expects to be absent.
    const NameIndexCase cases[] = {
        {"empty list", {}, {}, {"a", ""}},
        {"repeated names", {"a", "b", "a", "c", "b"}, {"a", "b", "c"}, {"d", "ab", ""}},
        {"an empty name among others", {"a", "", "b"}, {"", "a", "b"}, {"ab", " "}},
        {"names that share a prefix or differ in case",
         {"house", "house-1", "House", "house-10"},
         {"house", "house-1", "House", "house-10"},
         {"hous", "house-", "HOUSE", "house-100"}},
        {"names with a zero byte or longer than a string keeps inline",
         {std::string("a\0b", 3), std::string(100, 'x') + "1"},
         {std::string("a\0b", 3), std::string(100, 'x') + "1"},
         {"a", std::string(100, 'x'), std::string(100, 'x') + "2"}},
    };
    for (const NameIndexCase& c : cases) {
        NamedList list = ListOf(c.indexed);
        NameIndex index(list);
        for (const std::string& name : c.present)
            EXPECT_TRUE(index.Contains(name)) << c.what << ": " << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(index.Contains(name)) << c.what << ": " << name;
    }
}

TEST(NameIndex, KeepsItsOwnCopyOfTheNames) {
    NamedList list = ListOf({"door", "gate"});
    NameIndex index(list);
    // Renaming shows that the index does not follow the objects, and clearing destroys them, so an
    // index that merely referred to their names would be left dangling.
    list[0]->name = "window";
    list.clear();
    EXPECT_TRUE(index.Contains("door"));
    EXPECT_TRUE(index.Contains("gate"));
    EXPECT_FALSE(index.Contains("window"));

    // The stored names must stay reachable after their storage changes owner.
    NameIndex moved = std::move(index);
    EXPECT_TRUE(moved.Contains("door"));
}

TEST(NameIndex, HoldsManyNames) {
    NamedList list;
    // 5000 objects share 3000 names: mesh0 to mesh1999 occur twice, mesh2000 to mesh2999 once.
    for (int i = 0; i < 5000; ++i)
        list.push_back(std::make_unique<Named>(Named{"mesh" + std::to_string(i % 3000)}));
    NameIndex index(list);
    for (int i = 0; i < 3000; ++i)
        EXPECT_TRUE(index.Contains("mesh" + std::to_string(i))) << i;
    EXPECT_FALSE(index.Contains("mesh3000"));
}

} // namespace
} // namespace ardunel
