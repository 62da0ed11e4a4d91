#pragma once

#include "base/message_log.h"
#include "base/report.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel::test {

// Passes every line on to another reporter and keeps each problem with its severity, so that a
// test can check what the program knows about a problem, not only what the user reads.
class RecordingReporter final : public Reporter {
public:
    struct Recorded {
        Severity severity;
        ProblemCode code;
        std::string text;
    };

    explicit RecordingReporter(Reporter& inner) : inner_(inner) {}

    void LogV(const char* format, va_list args) override { inner_.LogV(format, args); }
    void ProblemV(const ProblemInfo& info, const char* format, va_list args) override {
        va_list copy;
        va_copy(copy, args);
        problems.push_back({SeverityOf(info.code), info.code, FormatCut(format, copy)});
        va_end(copy);
        inner_.ProblemV(info, format, args);
    }
    void FindingV(const ProblemInfo& info, const char* format, va_list args) override {
        inner_.FindingV(info, format, args);
    }
    bool Detailed() const override { return inner_.Detailed(); }

    std::vector<Recorded> problems;

private:
    Reporter& inner_;
};

// The severity that the word at the start of a problem's text (after its indentation) names.
inline std::optional<Severity> SeverityWordOf(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(" \n"), text.size()));
    if (text.starts_with("ERROR: ") || text.starts_with("FATAL ERROR: "))
        return Severity::Error;
    if (text.starts_with("WARNING: "))
        return Severity::Warning;
    if (text.starts_with("NOTE: "))
        return Severity::Note;
    return std::nullopt;
}

} // namespace ardunel::test
