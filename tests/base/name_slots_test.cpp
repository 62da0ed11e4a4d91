#include "base/name_slots.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace ardunel {
namespace {

// The table is given the hashes, so that names can be made to collide on purpose: in their
// group, in their tag, or both, and at the end of the table, where a probe wraps around.
struct Filed {
    std::string name;
    uint64_t hash;
};

struct SlotsCase {
    const char* what;
    std::vector<Filed> filed;
    std::vector<Filed> absent;
};

constexpr uint64_t kTag = uint64_t{0xABCDEF} << 40;

TEST(NameSlots, FindsEveryNameWhateverItsHashSharesWithOthers) {
    std::vector<Filed> sameHash;
    std::vector<Filed> lastGroup;
    std::vector<Filed> sameGroupOtherTags;
    for (int i = 0; i < 20; ++i) {
        sameHash.push_back({"same" + std::to_string(i), kTag | 3});
        // The last group of a table grown for these names: probes run off its end.
        lastGroup.push_back({"last" + std::to_string(i), kTag | 0xFFFF});
        sameGroupOtherTags.push_back({"tag" + std::to_string(i), (uint64_t(i) << 40) | 5});
    }
    const SlotsCase cases[] = {
        {"one hash for every name", sameHash, {{"same20", kTag | 3}, {"same0", kTag | 4}}},
        {"probes that wrap around", lastGroup, {{"last20", kTag | 0xFFFF}}},
        {"one group, different tags",
         sameGroupOtherTags,
         {{"tag20", 5}, {"tag20", (uint64_t{20} << 40) | 5}}},
    };
    for (const SlotsCase& c : cases) {
        std::vector<std::string> names;
        NameSlots slots;
        auto nameOf = [&names](uint64_t entry) -> std::string_view { return names[entry]; };
        auto hashOf = [&c](uint64_t entry) { return c.filed[entry].hash; };
        for (const Filed& filed : c.filed) {
            names.push_back(filed.name);
            EXPECT_TRUE(slots.Insert(filed.name, filed.hash, names.size() - 1, nameOf, hashOf))
                << c.what << ": " << filed.name;
        }
        for (size_t i = 0; i < c.filed.size(); ++i) {
            EXPECT_EQ(slots.Find(c.filed[i].name, c.filed[i].hash, nameOf), std::optional(i))
                << c.what << ": " << c.filed[i].name;
            // A name filed again keeps its first entry.
            EXPECT_FALSE(slots.Insert(c.filed[i].name, c.filed[i].hash, 99, nameOf, hashOf))
                << c.what << ": " << c.filed[i].name;
        }
        for (const Filed& absent : c.absent)
            EXPECT_EQ(slots.Find(absent.name, absent.hash, nameOf), std::nullopt)
                << c.what << ": " << absent.name;
    }
}

TEST(NameSlots, AnEmptyTableFindsNothing) {
    NameSlots slots;
    auto nameOf = [](uint64_t) { return std::string_view(); };
    EXPECT_EQ(slots.Find("", 0, nameOf), std::nullopt);
    EXPECT_EQ(slots.Find("a", NameSlots::HashOf("a"), nameOf), std::nullopt);
}

} // namespace
} // namespace ardunel
