#pragma once

#include "base/byte_writer.h"
#include "platform/diagnostics.h"
#include "values/value.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// Lays out a file of the container format in memory: header, directory, sections and the name
// table. Every name a section or record uses is registered first; `Open` then numbers the
// names in byte-wise order and reserves the header and directory, sections are appended one
// after another, and `Finish` appends the name table and fills in directory and header.
class ContainerWriter {
public:
    explicit ContainerWriter(const Diagnostics& diagnostics) : diagnostics_(diagnostics) {}

    // Counts one use of the name.
    void RegisterName(std::string_view name);
    void Open(size_t capacity, size_t expectedSize = 0);
    // The id of a registered name; valid after Open.
    uint32_t NameId(std::string_view name) const;

    // Starts a section at the current end and returns its reference. The directory has a slot
    // for each of the `capacity` sections planned at Open, no more and no fewer.
    uint32_t BeginSection(std::string_view name, uint32_t kind);
    // Records the size of the section begun last.
    void EndSection();
    // The file offset of a section, by reference.
    uint32_t OffsetOf(uint32_t reference) const;

    ByteWriter& Out() { return out_; }
    const Diagnostics& Progress() const { return diagnostics_; }

    // Appends the name table and fills in directory and header. Nothing when the number of
    // sections begun differs from the capacity planned at Open.
    std::optional<std::vector<uint8_t>> Finish();

private:
    struct Entry {
        uint32_t nameId = 0;
        uint32_t offset = 0;
        uint32_t size = 0;
        uint32_t kind = 0;
        uint32_t selfReference = 0;
    };
    struct NameSlot {
        uint32_t uses = 0;
        uint32_t id = 0;
    };

    const Diagnostics& diagnostics_;
    std::map<std::string, NameSlot, ByteWiseLess> names_;
    std::vector<uint8_t> nameTable_;
    std::vector<Entry> entries_;
    size_t capacity_ = 0;
    ByteWriter out_;
};

} // namespace ardunel
