#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ardunel {

// Indexes over the objects of a level are built once per operation and looked up a few times
// per object. Node-based maps cost a heap node per entry and a cache miss per node visited; the
// tables here keep every entry in one contiguous array of slots, sized once from the expected
// count (open addressing, linear probing, load factor at most two thirds). The slot count is not
// rounded to a power of two: fresh memory costs a page fault per page on first use, so a table
// is no larger than it needs to be.

// Spreads the bits of a key so that keys differing only in their low bits (pointers, ids) land
// in different slots.
constexpr uint64_t MixBits(uint64_t key) {
    key ^= key >> 33;
    key *= 0xff51afd7ed558ccdULL;
    key ^= key >> 33;
    key *= 0xc4ceb53fe1e70167ULL;
    key ^= key >> 33;
    return key;
}

inline uint64_t HashName(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

namespace flat_hash_detail {

// The slot count for `expected` entries.
inline size_t CapacityFor(size_t expected) {
    return std::max<size_t>(16, expected + expected / 2 + 1);
}

inline bool NeedsGrowth(size_t entries, size_t capacity) {
    return entries * 3 > capacity * 2;
}

// Maps 32 well-mixed bits onto [0, capacity).
inline size_t HomeSlot(uint32_t bits, size_t capacity) {
    return static_cast<size_t>((uint64_t{bits} * capacity) >> 32);
}

inline size_t NextSlot(size_t slot, size_t capacity) {
    return slot + 1 == capacity ? 0 : slot + 1;
}

} // namespace flat_hash_detail

// Positions of the entries of a list the caller owns, found by a hash of their key. The keys stay
// in the list: the caller compares them, so that nothing is copied and a list entry replaced by
// one of the same key needs no update. Among entries of one key, the one inserted first is found.
// A slot holds 32 bits of the hash and the position (below 2^32 - 1, more than any level file
// can hold), so that the table of a large level stays small enough for the processor's caches.
class HashedPositions {
public:
    explicit HashedPositions(size_t expected = 0) { Reserve(expected); }

    void Reserve(size_t expected) {
        size_t capacity = flat_hash_detail::CapacityFor(expected);
        if (capacity > slots_.size())
            Rehash(capacity);
    }

    // The first position inserted under `hash` for which `matches(position)` is true.
    template <typename Matches> std::optional<size_t> Find(uint64_t hash, Matches&& matches) const {
        uint32_t tag = TagOf(hash);
        size_t capacity = slots_.size();
        for (size_t i = flat_hash_detail::HomeSlot(tag, capacity);;
             i = flat_hash_detail::NextSlot(i, capacity)) {
            const Slot& slot = slots_[i];
            if (slot.position == kEmpty)
                return std::nullopt;
            if (slot.tag == tag && matches(size_t{slot.position}))
                return slot.position;
        }
    }

    // Adds the position without looking for an equal key.
    void Insert(uint64_t hash, size_t position) {
        if (flat_hash_detail::NeedsGrowth(size_ + 1, slots_.size()))
            Rehash(slots_.size() * 2);
        Place({TagOf(hash), static_cast<uint32_t>(position)});
        ++size_;
    }

    size_t Size() const { return size_; }

private:
    static constexpr uint32_t kEmpty = UINT32_MAX;
    struct Slot {
        uint32_t tag = 0;
        uint32_t position = kEmpty;
    };

    // 32 bits of the hash, which also choose the slot, so that growing needs no key.
    static uint32_t TagOf(uint64_t hash) {
        return static_cast<uint32_t>(hash) ^ static_cast<uint32_t>(hash >> 32);
    }

    void Place(Slot entry) {
        size_t capacity = slots_.size();
        size_t i = flat_hash_detail::HomeSlot(entry.tag, capacity);
        while (slots_[i].position != kEmpty)
            i = flat_hash_detail::NextSlot(i, capacity);
        slots_[i] = entry;
    }

    // Moves the entries of each probe run in slot order, which keeps entries of one key in the
    // order they were inserted.
    void Rehash(size_t capacity) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        if (old.empty())
            return;
        // Start after an empty slot, so that no probe run is split at the array's end.
        size_t start = 0;
        while (old[start].position != kEmpty)
            ++start;
        for (size_t n = 0; n < old.size(); ++n) {
            const Slot& slot = old[(start + n) % old.size()];
            if (slot.position != kEmpty)
                Place(slot);
        }
    }

    std::vector<Slot> slots_;
    size_t size_ = 0;
};

// The position of the first object of each name (its member `name`) in a list of objects, kept
// up to date as objects are appended. The names stay in the list's objects; a replacement keeps
// its place and its name, so the index needs no update for it. The list must outlive the index.
template <typename T> class FirstByName {
public:
    // `visit` sees each object of the list as it is indexed, so that a caller with work for every
    // object of a long list walks it once.
    template <typename Visit = void (*)(T&)>
    FirstByName(
        const std::vector<std::unique_ptr<T>>& list, size_t expectedAdditions,
        Visit visit = [](T&) {})
        : list_(list), positions_(list.size() + expectedAdditions) {
        for (size_t i = 0; i < list.size(); ++i) {
            visit(*list[i]);
            uint64_t hash = HashName(list[i]->name);
            if (!Find(list[i]->name, hash))
                positions_.Insert(hash, i);
        }
    }
    std::optional<size_t> Find(std::string_view name) const { return Find(name, HashName(name)); }
    bool Contains(std::string_view name) const { return Find(name).has_value(); }
    // Call after the object at `position` was appended to the list.
    void Appended(size_t position) {
        const std::string& name = list_[position]->name;
        uint64_t hash = HashName(name);
        if (!Find(name, hash))
            positions_.Insert(hash, position);
    }

private:
    std::optional<size_t> Find(std::string_view name, uint64_t hash) const {
        return positions_.Find(hash, [&](size_t i) { return list_[i]->name == name; });
    }

    const std::vector<std::unique_ptr<T>>& list_;
    HashedPositions positions_;
};

// A map from small keys that are their own identity (pointers, ids) to small values. A slot is
// only the key and the value: the key's zero value marks a free slot, and its entry, when there
// is one, is kept aside.
template <typename Key, typename Value> class FlatMap {
public:
    explicit FlatMap(size_t expected = 0) { Reserve(expected); }

    void Reserve(size_t expected) {
        size_t capacity = flat_hash_detail::CapacityFor(expected);
        if (capacity > slots_.size())
            Rehash(capacity);
    }

    const Value* Find(Key key) const {
        if (key == Key{})
            return zeroEntry_ ? &*zeroEntry_ : nullptr;
        for (size_t i = SlotOf(key);; i = flat_hash_detail::NextSlot(i, slots_.size())) {
            const Slot& slot = slots_[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == Key{})
                return nullptr;
        }
    }
    Value* Find(Key key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }
    bool Contains(Key key) const { return Find(key) != nullptr; }

    // The value of the key, inserted as `Value{}` when the key is new; true when it was.
    std::pair<Value*, bool> FindOrInsert(Key key) {
        if (key == Key{}) {
            bool inserted = !zeroEntry_;
            if (inserted)
                zeroEntry_.emplace();
            return {&*zeroEntry_, inserted};
        }
        if (flat_hash_detail::NeedsGrowth(size_ + 1, slots_.size()))
            Rehash(slots_.size() * 2);
        size_t i = SlotOf(key);
        for (; slots_[i].key != Key{}; i = flat_hash_detail::NextSlot(i, slots_.size())) {
            if (slots_[i].key == key)
                return {&slots_[i].value, false};
        }
        slots_[i].key = key;
        ++size_;
        return {&slots_[i].value, true};
    }

    size_t Size() const { return size_ + (zeroEntry_ ? 1 : 0); }
    bool Empty() const { return Size() == 0; }

    void Clear() {
        std::fill(slots_.begin(), slots_.end(), Slot{});
        zeroEntry_.reset();
        size_ = 0;
    }

private:
    struct Slot {
        Key key{};
        [[no_unique_address]] Value value{};
    };

    size_t SlotOf(Key key) const {
        uint64_t bits;
        if constexpr (std::is_pointer_v<Key>)
            bits = reinterpret_cast<uintptr_t>(key);
        else
            bits = static_cast<uint64_t>(key);
        return flat_hash_detail::HomeSlot(static_cast<uint32_t>(MixBits(bits) >> 32),
                                          slots_.size());
    }

    void Rehash(size_t capacity) {
        std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(capacity));
        size_ = 0;
        for (Slot& slot : old) {
            if (slot.key != Key{})
                *FindOrInsert(slot.key).first = std::move(slot.value);
        }
    }

    std::vector<Slot> slots_;
    // Counts the slots in use, not the entry kept aside.
    size_t size_ = 0;
    std::optional<Value> zeroEntry_;
};

// A set of small keys that are their own identity (pointers, ids).
template <typename Key> class FlatSet {
public:
    explicit FlatSet(size_t expected = 0) : map_(expected) {}
    void Reserve(size_t expected) { map_.Reserve(expected); }
    // True when the key was new.
    bool Insert(Key key) { return map_.FindOrInsert(key).second; }
    bool Contains(Key key) const { return map_.Contains(key); }
    size_t Size() const { return map_.Size(); }
    void Clear() { map_.Clear(); }

private:
    // No value: a slot of a set of pointers is the pointer alone.
    struct Nothing {};
    FlatMap<Key, Nothing> map_;
};

} // namespace ardunel
