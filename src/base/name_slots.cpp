/*
 * Hashes names with Abseil, whose values may differ between program runs.
 */
#include "base/name_slots.h"

#include <absl/hash/hash.h>

namespace ardunel {

uint64_t NameSlots::HashOf(std::string_view name) {
    return absl::Hash<std::string_view>{}(name);
}

} // namespace ardunel
