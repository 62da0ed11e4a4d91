#pragma once

#include "base/problem_codes.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ardunel {

// What a problem is about.
enum class ObjectKind { None, Mesh, Instance, Value, Texture, File };

// "mesh", "instance", "value", "texture", "file", or empty for none.
std::string_view ObjectKindName(ObjectKind kind);

// What the program knows about a problem besides its text: every problem is raised with one.
// A bare code converts to it, for problems about no object in particular.
struct ProblemInfo {
    ProblemInfo(ProblemCode problemCode) : code(problemCode) {} // NOLINT: converts on purpose
    ProblemInfo(ProblemCode problemCode, ObjectKind objectKind, std::string_view objectName,
                std::string_view filePath = {})
        : code(problemCode), kind(objectKind), name(objectName), file(filePath) {}

    ProblemCode code;
    ObjectKind kind = ObjectKind::None;
    std::string_view name;
    // The file the problem was found in, when it is not the object itself.
    std::string_view file;
};

// One problem as an action logged it.
struct ProblemRecord {
    ProblemCode code;
    Severity severity;
    ObjectKind kind;
    std::string name;
    std::string file;
    // The problem's first line as logged, indentation included, without its line break.
    std::string text;
    // The lines the same message went on with, each without its line break.
    std::vector<std::string> detail;
};

// Splits a logged problem text into its first non-empty line and the lines after it.
void SplitProblemText(std::string_view text, std::string& first, std::vector<std::string>& rest);

// The problems one action logged, and how they are counted and listed: codes the user ignores
// are neither listed nor counted (their lines are still logged), and after the most problems the
// user wants listed, further ones are counted but neither listed nor logged.
class ProblemRecords {
public:
    void SetIgnored(std::vector<ProblemCode> codes) { ignored_ = std::move(codes); }
    void SetMaxListed(std::optional<size_t> most) { maxListed_ = most; }
    // Counts and lists the code's problems with another severity than its own (their lines
    // stay as logged), for a project whose rules differ.
    void SetSeverity(ProblemCode code, Severity severity) { severities_[code] = severity; }
    bool IsIgnored(ProblemCode code) const;
    // The severity the code's problems are counted with.
    Severity SeverityFor(ProblemCode code) const;

    // Forgets the problems of the last action; the ignored codes and the limit stay.
    void Clear();

    enum class Outcome { Listed, Ignored, Unlisted };
    // Takes one problem with its whole logged text and says what becomes of it.
    Outcome Add(const ProblemInfo& info, std::string_view text);

    // The problems that are counted and listed, in the order they were logged.
    const std::vector<ProblemRecord>& Listed() const { return listed_; }
    // Counted problems of one severity, listed or not.
    int Count(Severity severity) const { return counts_[static_cast<size_t>(severity)]; }
    int IgnoredCount() const { return ignoredCount_; }
    int UnlistedCount() const { return unlistedCount_; }

private:
    std::vector<ProblemCode> ignored_;
    std::map<ProblemCode, Severity> severities_;
    std::optional<size_t> maxListed_;
    std::vector<ProblemRecord> listed_;
    int counts_[3] = {0, 0, 0};
    int ignoredCount_ = 0;
    int unlistedCount_ = 0;
};

// "2 errors, 1 warning", "1 note", or "no problems", with the ignored and unlisted ones after it
// in brackets when there are any.
std::string DescribeProblemCounts(const ProblemRecords& problems);

} // namespace ardunel
