/*
 * Stores names as length-prefixed records in one string and finds them through a hash table of
 * their offsets.
 */
#include "base/name_index.h"

#include <cstring>

namespace ardunel {

std::string_view NameIndex::NameAt(uint64_t offset) const {
    size_t size = 0;
    const char* entry = names_.data() + offset;
    // Records follow each other without padding, so the length may be unaligned and is copied out.
    std::memcpy(&size, entry, sizeof(size));
    return {entry + sizeof(size), size};
}

void NameIndex::Reserve(size_t count) {
    // Most names are short; a longer one makes the block grow as a string does.
    names_.reserve(count * (sizeof(size_t) + 16));
    slots_.Reserve(count, [this](uint64_t offset) { return HashAt(offset); });
}

bool NameIndex::Contains(std::string_view name) const {
    auto nameAt = [this](uint64_t offset) { return NameAt(offset); };
    return slots_.Find(name, NameSlots::HashOf(name), nameAt).has_value();
}

void NameIndex::Add(std::string_view name) {
    uint64_t offset = names_.size();
    auto nameAt = [this](uint64_t at) { return NameAt(at); };
    auto hashAt = [this](uint64_t at) { return HashAt(at); };
    // The offset is filed before its bytes exist: Insert reads only earlier entries, and a
    // duplicate returns with the block untouched.
    if (!slots_.Insert(name, NameSlots::HashOf(name), offset, nameAt, hashAt))
        return;
    size_t size = name.size();
    names_.append(reinterpret_cast<const char*>(&size), sizeof(size));
    names_.append(name);
}

} // namespace ardunel
