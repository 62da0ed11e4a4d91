#include "verify/name_pattern.h"

#include "formats/values/formatted_input.h"

namespace ardunel {

namespace {

// The length of the pattern up to and including its first integer field ("%d", "%02d"), or
// nothing when another kind of field comes first. "%%" is a literal percent sign.
std::string_view ThroughFirstIntegerField(std::string_view pattern) {
    size_t index = 0;
    while ((index = pattern.find('%', index)) != std::string_view::npos) {
        size_t field = index + 1;
        if (field < pattern.size() && pattern[field] == '%') {
            index = field + 1;
            continue;
        }
        while (field < pattern.size() && pattern[field] >= '0' && pattern[field] <= '9')
            ++field;
        if (field < pattern.size() && pattern[field] == 'd')
            return pattern.substr(0, field + 1);
        return {};
    }
    return {};
}

} // namespace

bool MatchesPattern(std::string_view name, std::string_view pattern) {
    std::string_view format = ThroughFirstIntegerField(pattern);
    if (format.empty())
        return false;
    return ScanFormatted(name, format).size() == 1;
}

} // namespace ardunel
