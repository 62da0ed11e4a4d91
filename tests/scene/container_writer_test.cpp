#include "scene/container_layout.h"
#include "scene/container_writer.h"
#include "scene_fixtures.h"

#include <gtest/gtest.h>

namespace ardunel {
namespace {

using test::DirectoryOf;
using test::kQuiet;

// A writer that planned `planned` directory slots and then wrote `written` sections.
std::optional<std::vector<uint8_t>> WriteSections(size_t planned, size_t written) {
    ContainerWriter writer(kQuiet);
    writer.RegisterName(".section");
    writer.Open(planned);
    for (size_t i = 0; i < written; ++i) {
        writer.BeginSection(".section", container::kKindHeader);
        writer.Out().U32(static_cast<uint32_t>(i));
        writer.EndSection();
    }
    return writer.Finish();
}

TEST(ContainerWriter, FailsUnlessEverySectionHasItsPlannedSlot) {
    struct {
        size_t planned, written;
        bool finishes;
    } const cases[] = {
        {2, 2, true},  {2, 3, false}, // the third section would have no directory entry
        {3, 2, false},                // the third slot would name no section
        {0, 1, false}, {1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.planned << " planned, " << c.written << " written");
        auto bytes = WriteSections(c.planned, c.written);
        ASSERT_EQ(bytes.has_value(), c.finishes);
        if (bytes) {
            EXPECT_EQ(DirectoryOf(*bytes).size(), c.written);
        }
    }
}

} // namespace
} // namespace ardunel
