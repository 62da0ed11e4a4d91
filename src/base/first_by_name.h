#pragma once

#include <absl/container/flat_hash_set.h>
#include <absl/hash/hash.h>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ardunel {

// The position of the first object of each name (its member `name`) in a list of objects, kept
// up to date as objects are appended. The table holds only 32-bit positions; the names stay in
// the list's objects and are looked up there, so that no name is copied and a replacement, which
// keeps its place and its name, needs no update. Positions stay below 2^32, more than any level
// file can hold. The list must outlive the index.
//
// NameIndex's tagged 8-byte slots were tried here and timed no faster in a merge, while a
// million-instance level's table grew by 6 MB, which an import's peak memory felt.
template <typename T> class FirstByName {
public:
    using List = std::vector<std::unique_ptr<T>>;

    // `visit` sees each object of the list as it is indexed, so that a caller with work for every
    // object of a long list walks it once.
    template <typename Visit = void (*)(T&)>
    FirstByName(
        const List& list, size_t expectedAdditions, Visit visit = [](T&) {})
        : positions_(0, NameHash{&list}, NameEqual{&list}) {
        // Sized once: growing would read every indexed object's name again.
        positions_.reserve(list.size() + expectedAdditions);
        for (size_t i = 0; i < list.size(); ++i) {
            visit(*list[i]);
            Appended(i);
        }
    }

    std::optional<size_t> Find(std::string_view name) const {
        auto found = positions_.find(name);
        if (found == positions_.end())
            return std::nullopt;
        return size_t{*found};
    }
    bool Contains(std::string_view name) const { return positions_.contains(name); }

    // Call after the object at `position` was appended to the list. An object whose name is
    // already indexed is left out: the first of a name stays the one found.
    void Appended(size_t position) { positions_.insert(static_cast<uint32_t>(position)); }

private:
    // A position stands for the name of the object it points at; a name looked up is itself.
    struct NameHash {
        using is_transparent = void;
        const List* list;
        size_t operator()(std::string_view name) const {
            return absl::Hash<std::string_view>{}(name);
        }
        size_t operator()(uint32_t position) const { return (*this)((*list)[position]->name); }
    };
    struct NameEqual {
        using is_transparent = void;
        const List* list;
        std::string_view NameOf(uint32_t position) const { return (*list)[position]->name; }
        bool operator()(uint32_t a, uint32_t b) const { return NameOf(a) == NameOf(b); }
        bool operator()(uint32_t a, std::string_view b) const { return NameOf(a) == b; }
        bool operator()(std::string_view a, uint32_t b) const { return a == NameOf(b); }
    };

    absl::flat_hash_set<uint32_t, NameHash, NameEqual> positions_;
};

} // namespace ardunel
