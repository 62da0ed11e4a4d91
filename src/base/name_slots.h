#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace ardunel {

// The table behind NameIndex: an array of 8-byte slots in groups of one cache line. A slot
// holds an entry (what the index keeps to find a name again: an offset) and a tag cut
// from the name's hash. A lookup reads the group its hash picks, and the next only when that one
// is full, and looks at a name only when a tag matches: in a level larger than the processor's
// caches, one miss for a name that is not there, and for one that is, that miss and those of
// reaching the name's bytes.
//
// The index gives the name of an entry through `nameOf(entry)`, and its hash through
// `hashOf(entry)`, which only growing the table needs.
class NameSlots {
public:
    static uint64_t HashOf(std::string_view name);

    // Makes room for `count` entries in all, with the groups at most about four fifths full.
    template <typename HashOfEntry> void Reserve(size_t count, HashOfEntry hashOf) {
        // At least one slot stays empty, which ends every probe.
        size_t wanted = std::bit_ceil((count + count / 4) / kGroupSlots + 1) * kGroupSlots;
        if (wanted <= slots_.size())
            return;
        std::vector<uint64_t> old(wanted, 0);
        old.swap(slots_);
        for (uint64_t slot : old) {
            if (slot != 0) {
                uint64_t hash = hashOf(EntryOf(slot));
                slots_[SlotOf(hash, [](uint64_t) { return false; })] = slot;
            }
        }
    }

    // The entry filed under the name, if any; `hash` is HashOf(name).
    template <typename NameOf>
    std::optional<uint64_t> Find(std::string_view name, uint64_t hash, NameOf nameOf) const {
        if (slots_.empty())
            return std::nullopt;
        uint64_t slot = slots_[SlotOf(hash, NamedAs(name, nameOf))];
        if (slot == 0)
            return std::nullopt;
        return EntryOf(slot);
    }

    // Files the entry under the name unless an entry of that name is filed already; true when it
    // was filed. Grows the table when it is full enough.
    template <typename NameOf, typename HashOfEntry>
    bool Insert(std::string_view name, uint64_t hash, uint64_t entry, NameOf nameOf,
                HashOfEntry hashOf) {
        if ((size_ + 1) + (size_ + 1) / 4 >= slots_.size())
            Reserve(2 * (size_ + 1), hashOf);
        size_t index = SlotOf(hash, NamedAs(name, nameOf));
        if (slots_[index] != 0)
            return false;
        slots_[index] = (TagOf(hash) << kEntryBits) | ((entry + 1) & kEntryMask);
        ++size_;
        return true;
    }

private:
    static constexpr size_t kGroupSlots = 8;
    // The low bits of a slot hold the entry plus one (zero marks an empty slot), the high bits
    // the top of the hash.
    static constexpr int kEntryBits = 40;
    static constexpr uint64_t kEntryMask = (uint64_t{1} << kEntryBits) - 1;

    static uint64_t TagOf(uint64_t hash) { return hash >> kEntryBits; }
    static uint64_t EntryOf(uint64_t slot) { return (slot & kEntryMask) - 1; }
    template <typename NameOf> static auto NamedAs(std::string_view name, NameOf& nameOf) {
        return [name, &nameOf](uint64_t entry) { return nameOf(entry) == name; };
    }

    // The first slot from the hash's group that is empty or holds an entry with the hash's tag
    // for which `matches(entry)` holds. Groups are picked by the low bits and tags cut from the
    // high ones, so that the two tell names apart independently.
    template <typename Matches> size_t SlotOf(uint64_t hash, Matches matches) const {
        const size_t mask = slots_.size() - 1;
        const uint64_t tag = TagOf(hash);
        for (size_t i = (hash * kGroupSlots) & mask;; i = (i + 1) & mask) {
            uint64_t slot = slots_[i];
            if (slot == 0 || ((slot >> kEntryBits) == tag && matches(EntryOf(slot))))
                return i;
        }
    }

    std::vector<uint64_t> slots_;
    size_t size_ = 0;
};

} // namespace ardunel
