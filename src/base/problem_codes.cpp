/*
 * Builds the table of problem codes at compile time and answers lookups from it, by position for a
 * code and by search for a text.
 */
#include "base/problem_codes.h"

#include <array>

namespace ardunel {

namespace {

constexpr std::array kCodes = {
#define ARDUNEL_PROBLEM_ENTRY(name, id, severity)                                                  \
    ProblemCodeEntry{ProblemCode::name, id, Severity::severity},
    ARDUNEL_PROBLEM_CODES(ARDUNEL_PROBLEM_ENTRY)
#undef ARDUNEL_PROBLEM_ENTRY
};

const ProblemCodeEntry& EntryOf(ProblemCode code) {
    // The table and the enum expand the same list, so a code's number is its entry's position.
    return kCodes[static_cast<size_t>(code)];
}

} // namespace

std::span<const ProblemCodeEntry> ProblemCodeTable() {
    return kCodes;
}

std::string_view ProblemCodeId(ProblemCode code) {
    return EntryOf(code).id;
}

Severity SeverityOf(ProblemCode code) {
    return EntryOf(code).severity;
}

std::optional<ProblemCode> ProblemCodeNamed(std::string_view id) {
    for (const ProblemCodeEntry& entry : kCodes) {
        if (entry.id == id)
            return entry.code;
    }
    return std::nullopt;
}

std::string_view SeverityName(Severity severity) {
    switch (severity) {
    case Severity::Note:
        return "note";
    case Severity::Warning:
        return "warning";
    case Severity::Error:
        // Error leaves the switch to share the final return, which also covers a value outside the
        // enum.
        break;
    }
    return "error";
}

} // namespace ardunel
