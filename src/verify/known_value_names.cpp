#include "verify/known_value_names.h"

#include "base/paths.h"
#include "verify/name_pattern.h"

#include <vector>

namespace ardunel {

void NormaliseValueName(const KnownValueIndex& index, std::string& name) {
    std::string lower = ToLower(name);
    if (auto found = index.canonical.find(lower); found != index.canonical.end()) {
        name = found->second;
        return;
    }
    for (const auto& [lowerPattern, pattern] : index.patterns) {
        if (!MatchesPattern(lower, lowerPattern))
            continue;
        for (size_t i = 0; i < name.size() && i < pattern.size() && pattern[i] != '%'; ++i)
            name[i] = pattern[i];
        return;
    }
}

void NormaliseValueNames(const KnownValueIndex& index, Value& value) {
    // Each name is looked up on its own, so the order does not matter; a work list keeps a
    // deeply nested tree off the call stack.
    std::vector<Value*> pending{&value};
    while (!pending.empty()) {
        Value* current = pending.back();
        pending.pop_back();
        NormaliseValueName(index, current->name);
        for (auto& member : current->children)
            pending.push_back(member.get());
    }
}

} // namespace ardunel
