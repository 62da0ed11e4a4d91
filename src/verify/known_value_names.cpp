#include "verify/known_value_names.h"

#include "verify/name_pattern.h"

namespace ardunel {

std::string AsciiLower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

void NormaliseValueName(const KnownValueIndex& index, std::string& name) {
    std::string lower = AsciiLower(name);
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

} // namespace ardunel
