#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace ardunel {

// Whether some object of a list, as it was when the index was made, has a given name. Each name
// is copied once, its length before it, into one block in list order; the table holds only the
// names' offsets in that block. A lookup thus reads the table and the name's bytes and not the
// list or the objects: in a level larger than the processor's caches, one miss per lookup
// instead of three. Later changes to the list are not seen; an index that must follow them is
// FirstByName.
class NameIndex {
public:
    NameIndex() = default;

    // `list` holds pointers (plain or smart) to objects with a member `name`.
    template <typename List>
    explicit NameIndex(const List& list)
        : names_(std::make_unique<std::string>()),
          offsets_(0, NameHash{names_.get()}, NameEqual{names_.get()}) {
        // Sized once, so that the table is never rebuilt while it fills; the objects are read
        // once, as the names are copied.
        offsets_.reserve(list.size());
        for (const auto& object : list)
            Add(object->name);
    }

    bool Contains(std::string_view name) const { return offsets_.contains(name); }

private:
    // The name whose length starts at `offset` in the block.
    static std::string_view NameAt(const std::string* names, size_t offset) {
        size_t size = 0;
        const char* entry = names->data() + offset;
        std::memcpy(&size, entry, sizeof(size));
        return {entry + sizeof(size), size};
    }

    // An offset stands for the name stored there; a name looked up is itself.
    struct NameHash {
        using is_transparent = void;
        const std::string* names;
        size_t operator()(std::string_view name) const {
            return absl::Hash<std::string_view>{}(name);
        }
        size_t operator()(size_t offset) const { return (*this)(NameAt(names, offset)); }
    };
    struct NameEqual {
        using is_transparent = void;
        const std::string* names;
        bool operator()(size_t a, size_t b) const { return NameAt(names, a) == NameAt(names, b); }
        bool operator()(size_t a, std::string_view b) const { return NameAt(names, a) == b; }
        bool operator()(std::string_view a, size_t b) const { return a == NameAt(names, b); }
    };
    using Offsets = absl::flat_hash_set<size_t, NameHash, NameEqual>;

    // Stores the name behind the others and indexes it; an earlier object's name of the same
    // text stays and the copy is dropped.
    void Add(std::string_view name);

    // On the heap, so that the table's functions keep reading it when the index is moved.
    std::unique_ptr<std::string> names_;
    Offsets offsets_{0, NameHash{nullptr}, NameEqual{nullptr}};
};

} // namespace ardunel
