#include "base/flat_hash.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ardunel {
namespace {

// Positions into `names`, looked up by name: the way the merge indexes a level's objects.
struct NameIndex {
    std::vector<std::string> names;
    HashedPositions positions{0};
    // Replaces the real hash, so that every name lands in one probe run.
    bool collide = false;

    uint64_t HashOf(const std::string& name) const { return collide ? 42 : HashName(name); }
    void Add(const std::string& name) {
        names.push_back(name);
        positions.Insert(HashOf(name), names.size() - 1);
    }
    std::optional<size_t> Find(const std::string& name) const {
        return positions.Find(HashOf(name), [&](size_t i) { return names[i] == name; });
    }
};

TEST(HashedPositions, FindsTheFirstEntryOfANameThroughGrowth) {
    for (bool collide : {false, true}) {
        NameIndex index;
        index.collide = collide;
        // Far more entries than the initial reservation, each name twice, so that the table
        // grows while equal names sit in one probe run.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 300; ++i)
                index.Add("mesh" + std::to_string(i));
        }
        EXPECT_EQ(index.positions.Size(), 600u);
        for (int i = 0; i < 300; ++i)
            EXPECT_EQ(index.Find("mesh" + std::to_string(i)), size_t(i)) << collide << " " << i;
        EXPECT_EQ(index.Find("mesh300"), std::nullopt) << collide;
        EXPECT_EQ(index.Find(""), std::nullopt) << collide;
    }
}

TEST(FlatMap, KeepsTheZeroKeyAndEveryValueThroughGrowth) {
    // Id 0 is a valid texture id and the null pointer a valid key: neither may be taken for a
    // free slot.
    FlatMap<uint32_t, int> counts;
    EXPECT_FALSE(counts.Contains(0));
    for (uint32_t id = 0; id < 1000; ++id)
        *counts.FindOrInsert(id).first = static_cast<int>(id) + 1;
    for (uint32_t id = 0; id < 1000; ++id)
        *counts.FindOrInsert(id).first *= 2;
    EXPECT_EQ(counts.Size(), 1000u);
    for (uint32_t id = 0; id < 1000; ++id) {
        const int* value = counts.Find(id);
        ASSERT_NE(value, nullptr) << id;
        EXPECT_EQ(*value, 2 * (static_cast<int>(id) + 1)) << id;
    }
    EXPECT_EQ(counts.Find(1000), nullptr);
    EXPECT_FALSE(counts.FindOrInsert(0).second);

    counts.Clear();
    EXPECT_TRUE(counts.Empty());
    EXPECT_FALSE(counts.Contains(0));
    EXPECT_FALSE(counts.Contains(7));
}

TEST(FlatSet, TellsNewKeysFromKnownOnes) {
    std::vector<int> objects(100);
    FlatSet<const int*> seen(10);
    EXPECT_TRUE(seen.Insert(nullptr));
    EXPECT_FALSE(seen.Insert(nullptr));
    for (const int& object : objects)
        EXPECT_TRUE(seen.Insert(&object));
    for (const int& object : objects)
        EXPECT_FALSE(seen.Insert(&object));
    EXPECT_EQ(seen.Size(), objects.size() + 1);
    int other = 0;
    EXPECT_FALSE(seen.Contains(&other));
    EXPECT_TRUE(seen.Contains(&objects[99]));
}

} // namespace
} // namespace ardunel
