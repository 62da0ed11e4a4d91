#pragma once

#include <absl/container/flat_hash_set.h>
#include <cstddef>
#include <memory>
#include <string_view>

namespace ardunel {

// Whether some object of a list, as it was when the index was made, has a given name. The names
// are copied once into one block in list order and the table holds views of them, so that a
// lookup reads the table and the name's bytes and not the list or the objects: in a level larger
// than the processor's caches that is one miss per lookup instead of three. Later changes to the
// list are not seen; an index that must follow them is FirstByName.
class NameIndex {
public:
    NameIndex() = default;

    // `list` holds pointers (plain or smart) to objects with a member `name`.
    template <typename List> explicit NameIndex(const List& list) {
        size_t bytes = 0;
        for (const auto& object : list)
            bytes += object->name.size();
        names_ = std::make_unique<char[]>(bytes);
        // Sized once, so that the table is never rebuilt while it fills.
        views_.reserve(list.size());
        char* end = names_.get();
        for (const auto& object : list)
            end = Add(end, object->name);
    }

    bool Contains(std::string_view name) const { return views_.contains(name); }

private:
    // Copies the name behind `end` unless an earlier object had it; returns the new end.
    char* Add(char* end, std::string_view name);

    std::unique_ptr<char[]> names_;
    absl::flat_hash_set<std::string_view> views_;
};

} // namespace ardunel
