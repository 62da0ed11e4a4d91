/*
 * Sorts problems into ignored, listed and merely counted ones, and sums them up as a short phrase.
 * Add consults IsIgnored and SeverityFor, updates the counters and has SplitProblemText fill the
 * listed record; DescribeProblemCounts reads only the counters. Settings must be in place before
 * Add, since changing them later does not revise earlier records or counts.
 */
#include "base/problems.h"

#include <algorithm>

namespace ardunel {

std::string_view ObjectKindName(ObjectKind kind) {
    switch (kind) {
    case ObjectKind::None:
        break;
    case ObjectKind::Mesh:
        return "mesh";
    case ObjectKind::Instance:
        return "instance";
    case ObjectKind::Value:
        return "value";
    case ObjectKind::Texture:
        return "texture";
    case ObjectKind::File:
        return "file";
    }
    return "";
}

// Blank lines before the first non-empty one are dropped, later ones are kept as empty entries:
// "\nA\n\nB\n" gives first "A" and rest {"", "B"}. The closing break adds no entry, and text made
// only of breaks leaves both outputs empty.
void SplitProblemText(std::string_view text, std::string& first, std::vector<std::string>& rest) {
    first.clear();
    rest.clear();
    bool firstFound = false;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // Without the npos case, end + 1 would wrap to 0 and the loop would never finish.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!firstFound && line.empty())
            continue;
        if (!firstFound)
            first = line;
        else
            rest.emplace_back(line);
        firstFound = true;
    }
}

bool ProblemRecords::IsIgnored(ProblemCode code) const {
    return std::find(ignored_.begin(), ignored_.end(), code) != ignored_.end();
}

void ProblemRecords::Clear() {
    listed_.clear();
    std::fill(std::begin(counts_), std::end(counts_), 0);
    ignoredCount_ = 0;
    unlistedCount_ = 0;
}

Severity ProblemRecords::SeverityFor(ProblemCode code) const {
    auto set = severities_.find(code);
    return set != severities_.end() ? set->second : SeverityOf(code);
}

ProblemRecords::Outcome ProblemRecords::Add(const ProblemInfo& info, std::string_view text) {
    if (IsIgnored(info.code)) {
        ++ignoredCount_;
        return Outcome::Ignored;
    }
    Severity severity = SeverityFor(info.code);
    // Counted before the limit is checked: with a limit of 2, a third error brings the error count
    // to 3 and the unlisted count to 1.
    ++counts_[static_cast<size_t>(severity)];
    if (maxListed_ && listed_.size() >= *maxListed_) {
        ++unlistedCount_;
        return Outcome::Unlisted;
    }
    ProblemRecord& record = listed_.emplace_back();
    record.code = info.code;
    record.severity = severity;
    record.kind = info.kind;
    record.name = info.name;
    record.file = info.file;
    SplitProblemText(text, record.text, record.detail);
    return Outcome::Listed;
}

// Unlisted problems are already part of the severity counts, ignored ones are not: three errors
// with one unlisted give "3 errors (1 not listed)", four ignored alone "no problems (4 ignored)".
std::string DescribeProblemCounts(const ProblemRecords& problems) {
    std::string text;
    auto add = [&text](int count, const char* one, const char* many) {
        if (count == 0)
            return;
        if (!text.empty())
            text += ", ";
        text += std::to_string(count) + " " + (count == 1 ? one : many);
    };
    add(problems.Count(Severity::Error), "error", "errors");
    add(problems.Count(Severity::Warning), "warning", "warnings");
    add(problems.Count(Severity::Note), "note", "notes");
    if (text.empty())
        text = "no problems";
    std::string aside;
    if (problems.IgnoredCount() > 0)
        aside = std::to_string(problems.IgnoredCount()) + " ignored";
    if (problems.UnlistedCount() > 0)
        aside +=
            (aside.empty() ? "" : ", ") + std::to_string(problems.UnlistedCount()) + " not listed";
    if (!aside.empty())
        text += " (" + aside + ")";
    return text;
}

} // namespace ardunel
