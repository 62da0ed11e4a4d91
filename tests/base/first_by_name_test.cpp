/*
 * Checks an index that maps a name to the position of the first object bearing it in a list the
 * caller owns. The index is built from the list and a number of expected additions. Each later
 * object is pushed onto the list first and then reported by its position. Find and Contains must
 * agree, and a repeated name must keep its earliest position.
 */
#include "base/first_by_name.h"
#include "support/named_list.h"

#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {
namespace {

using test::ListOf;
using test::Named;
using test::NamedList;

// An empty position means that the name must not be found.
struct Lookup {
    std::string name;
    std::optional<size_t> position;
};

// `indexed` is in the list before the index is built, `appended` follows one by one. Positions run
// on across both: after "a", "b" come "c" at 2, "a" at 3, "c" at 4 and "" at 5.
struct FirstByNameCase {
    const char* what;
    std::vector<std::string> indexed;
    std::vector<std::string> appended;
    std::vector<Lookup> lookups;
};

TEST(FirstByName, FindsTheFirstObjectOfEachName) {
    const FirstByNameCase cases[] = {
        {"empty list", {}, {}, {{"a", std::nullopt}, {"", std::nullopt}}},
        {"repeated names in the list",
         {"a", "b", "a", "c", "b"},
         {},
         {{"a", 0}, {"b", 1}, {"c", 3}, {"d", std::nullopt}, {"", std::nullopt}}},
        {"appended names, some already indexed",
         {"a", "b"},
         {"c", "a", "c", ""},
         {{"a", 0}, {"b", 1}, {"c", 2}, {"", 5}}},
        {"names that share a prefix or differ in case",
         {"house", "house-1", "House"},
         {"house-10"},
         {{"house", 0}, {"house-1", 1}, {"House", 2}, {"house-10", 3}, {"hous", std::nullopt}}},
    };
    for (const FirstByNameCase& c : cases) {
        NamedList list = ListOf(c.indexed);
        FirstByName<Named> index(list, c.appended.size());
        for (const std::string& name : c.appended) {
            list.push_back(std::make_unique<Named>(Named{name}));
            // Only the position is passed, so the object must already be in the list for its name
            // to be read.
            index.Appended(list.size() - 1);
        }
        for (const Lookup& lookup : c.lookups) {
            EXPECT_EQ(index.Find(lookup.name), lookup.position) << c.what << ": " << lookup.name;
            EXPECT_EQ(index.Contains(lookup.name), lookup.position.has_value())
                << c.what << ": " << lookup.name;
        }
    }
}

TEST(FirstByName, KeepsFirstPositionsWhenItGrowsBeyondItsReservation) {
    // Nothing reserved for the additions: the table grows many times and rehashes positions by
    // the names it finds in the list.
    NamedList list = ListOf({"mesh0"});
    FirstByName<Named> index(list, 0);
    // The second round adds the names mesh1 to mesh1999 again at positions 2000 to 3998. None of
    // these may replace the first positions, which equal the number in the name.
    for (int round = 0; round < 2; ++round) {
        for (int i = 1; i < 2000; ++i) {
            list.push_back(std::make_unique<Named>(Named{"mesh" + std::to_string(i)}));
            index.Appended(list.size() - 1);
        }
    }
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ(index.Find("mesh" + std::to_string(i)), size_t(i)) << i;
    EXPECT_FALSE(index.Contains("mesh2000"));
}

TEST(FirstByName, FindsAReplacementInItsPredecessorsPlace) {
    NamedList list = ListOf({"a", "b"});
    FirstByName<Named> index(list, 0);
    // The merge swaps an object for one of the same name without telling the index.
    list[1] = std::make_unique<Named>(Named{"b"});
    // This holds because the new object has the same name and position. A different name would not
    // match what was indexed.
    EXPECT_EQ(index.Find("b"), 1u);
}

TEST(FirstByName, VisitsEveryObjectOnceInListOrder) {
    NamedList list = ListOf({"a", "b", "a"});
    std::vector<const Named*> seen;
    // The visitor runs while the index is being built, and also for the second "a", which adds no
    // new name.
    FirstByName<Named> index(list, 0, [&seen](Named& object) { seen.push_back(&object); });
    // Stops the test here on a mismatch, so that the loop cannot read past the end of `seen`.
    ASSERT_EQ(seen.size(), list.size());
    for (size_t i = 0; i < list.size(); ++i)
        EXPECT_EQ(seen[i], list[i].get()) << i;
}

} // namespace
} // namespace ardunel
