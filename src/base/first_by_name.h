#pragma once

#include "base/name_slots.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ardunel {

// The position of the first object of each name (its member `name`) in a list of objects, kept
// up to date as objects are appended. The table files only positions; the names stay in the
// list's objects and are read there when a tag matches, so that no name is copied and a
// replacement, which keeps its place and its name, needs no update. The list must outlive the
// index.
template <typename T> class FirstByName {
public:
    using List = std::vector<std::unique_ptr<T>>;

    // `visit` sees each object of the list as it is indexed, so that a caller with work for every
    // object of a long list walks it once.
    template <typename Visit = void (*)(T&)>
    FirstByName(
        const List& list, size_t expectedAdditions, Visit visit = [](T&) {})
        : list_(&list) {
        // Sized once: growing would read every indexed object's name again.
        slots_.Reserve(list.size() + expectedAdditions, HashAt());
        for (size_t i = 0; i < list.size(); ++i) {
            visit(*list[i]);
            Appended(i);
        }
    }

    std::optional<size_t> Find(std::string_view name) const {
        auto found = slots_.Find(name, NameSlots::HashOf(name), NameAt());
        if (!found)
            return std::nullopt;
        return static_cast<size_t>(*found);
    }
    bool Contains(std::string_view name) const { return Find(name).has_value(); }

    // Call after the object at `position` was appended to the list. An object whose name is
    // already indexed is left out: the first of a name stays the one found.
    void Appended(size_t position) {
        std::string_view name = (*list_)[position]->name;
        slots_.Insert(name, NameSlots::HashOf(name), position, NameAt(), HashAt());
    }

private:
    auto NameAt() const {
        return [list = list_](uint64_t position) -> std::string_view {
            return (*list)[position]->name;
        };
    }
    auto HashAt() const {
        return [list = list_](uint64_t position) {
            return NameSlots::HashOf((*list)[position]->name);
        };
    }

    const List* list_;
    NameSlots slots_;
};

} // namespace ardunel
