#include "platform/memory_pages.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace ardunel {
namespace {

// Both calls throw away the content of the pages they work on. The range they get is a buffer
// on the heap, seldom aligned: whatever lies in the partial pages at its ends belongs to
// someone else and must survive.
TEST(MemoryPages, OnlyWholePagesInsideTheRangeLoseTheirContent) {
    struct Case {
        const char* name;
        uintptr_t page;
        size_t pages; // at least what the call needs to do anything
        std::function<void(void*, size_t)> drop;
    };
    const Case cases[] = {
        {"fresh pages", 4096, 20, [](void* data, size_t bytes) { MapFreshPages(data, bytes); }},
        {"huge pages", uintptr_t{2} << 20, 2,
         [](void* data, size_t bytes) { BackWithHugePages(data, bytes, bytes); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> buffer((c.pages + 2) * c.page, 0xAB);
        uint8_t* data = buffer.data() + 1;
        size_t bytes = c.pages * c.page + c.page / 2;
        c.drop(data, bytes);

        auto begin = (reinterpret_cast<uintptr_t>(data) + c.page - 1) & ~(c.page - 1);
        auto end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(c.page - 1);
        size_t keptOutside = 0;
        size_t droppedInside = 0;
        for (const uint8_t& byte : buffer) {
            auto at = reinterpret_cast<uintptr_t>(&byte);
            if (at >= begin && at < end)
                droppedInside += byte == 0;
            else
                keptOutside += byte == 0xAB;
        }
        EXPECT_EQ(keptOutside, buffer.size() - (end - begin));
        EXPECT_EQ(droppedInside, end - begin);
    }
}

} // namespace
} // namespace ardunel
