#include "formats/container/container_layout.h"
#include "formats/container/container_writer.h"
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

// The name table as written: one line per entry, "id length uses text".
std::vector<std::string> NameTableLines(const std::vector<uint8_t>& bytes) {
    std::vector<std::string> lines;
    size_t at = test::WordAt(bytes, container::kHeaderNameTableOffset);
    for (uint32_t i = 0; i < test::WordAt(bytes, container::kHeaderNameCount); ++i) {
        uint32_t length = test::WordAt(bytes, at + 4);
        std::string text(bytes.begin() + static_cast<long>(at) + 12,
                         bytes.begin() + static_cast<long>(at + 12 + length - 1));
        lines.push_back(std::to_string(test::WordAt(bytes, at) - container::kFirstNameId) + " " +
                        std::to_string(length) + " " + std::to_string(test::WordAt(bytes, at + 8)) +
                        " " + text);
        at += 12 + length;
    }
    return lines;
}

// Names are numbered in byte-wise order, whatever order they were registered in, and each is
// stored once with the number of its uses. The writer keeps views of the names, not copies.
TEST(ContainerWriter, NumbersNamesInByteOrderAndCountsTheirUses) {
    const std::vector<std::string> registered = {"rock", "\xE9t\xE9", "", "Rock", "rock", ""};
    ContainerWriter writer(kQuiet);
    for (const std::string& name : registered)
        writer.RegisterName(name);
    writer.RegisterName(".section");
    writer.Open(1);
    writer.BeginSection(".section", container::kKindHeader);
    writer.EndSection();
    EXPECT_EQ(writer.NameId("rock"), container::kFirstNameId + 3);
    EXPECT_EQ(writer.NameId("never registered"), 0u);
    auto bytes = writer.Finish();
    ASSERT_TRUE(bytes.has_value());
    EXPECT_EQ(NameTableLines(*bytes),
              (std::vector<std::string>{"0 1 2 ", "1 9 1 .section", "2 5 1 Rock", "3 5 2 rock",
                                        "4 4 1 \xE9t\xE9"}));
    EXPECT_EQ(DirectoryOf(*bytes)[0].nameId, container::kFirstNameId + 1);
}

} // namespace
} // namespace ardunel
