#pragma once

#include "base/name_slots.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ardunel {

// Whether some object of a list, as it was when the index was made, has a given name. Each name
// is copied once, its length before it, into one block in list order, and the table files the
// names' offsets in that block: a lookup reads the table and, when a tag matches, the name's
// bytes, never the list or the objects. Later changes to the list are not seen; an index that
// must follow them is FirstByName.
class NameIndex {
public:
    NameIndex() = default;

    // `list` holds pointers (plain or smart) to objects with a member `name`.
    template <typename List> explicit NameIndex(const List& list) {
        // Sized once, so that the table is never rebuilt while it fills; the objects are read
        // once, as the names are copied.
        Reserve(list.size());
        for (const auto& object : list)
            Add(object->name);
    }

    bool Contains(std::string_view name) const;

private:
    void Reserve(size_t count);
    // Stores the name behind the others and indexes it; an earlier object's name of the same
    // text stays and the copy is not stored.
    void Add(std::string_view name);
    std::string_view NameAt(uint64_t offset) const;
    uint64_t HashAt(uint64_t offset) const { return NameSlots::HashOf(NameAt(offset)); }

    std::string names_;
    NameSlots slots_;
};

} // namespace ardunel
