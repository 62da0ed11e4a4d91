/*
 * Sends printf-style reports to the message log and enters problems and findings in the records.
 * The variadic methods only pack their arguments for the virtual V methods. In LogReporter,
 * ProblemV and FindingV share RecordAndLog, but only ProblemV changes the state that
 * ForgetProblems resets.
 */
#include "base/report.h"

#include "base/message_log.h"

namespace ardunel {

void Reporter::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void Reporter::Problem(const ProblemInfo& info, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ProblemV(info, format, args);
    va_end(args);
}

void Reporter::Finding(const ProblemInfo& info, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FindingV(info, format, args);
    va_end(args);
}

void LogReporter::LogV(const char* format, va_list args) {
    log_.LogMessageV(format, args);
}

bool LogReporter::RecordAndLog(const ProblemInfo& info, const char* format, va_list args) {
    std::string text = FormatCut(format, args);
    ProblemRecords::Outcome outcome = records_.Add(info, text);
    // An ignored problem still passes true here; only one beyond the listing limit passes false.
    log_.LogProblem(text, outcome != ProblemRecords::Outcome::Unlisted);
    return outcome != ProblemRecords::Outcome::Ignored;
}

void LogReporter::ProblemV(const ProblemInfo& info, const char* format, va_list args) {
    problemsLogged_ = true;
    if (!RecordAndLog(info, format, args))
        return;
    // Takes the overridden severity, as the counts do, so a warning code set to Error is
    // remembered as an error.
    Severity severity = records_.SeverityFor(info.code);
    if (!worst_ || severity > *worst_)
        worst_ = severity;
}

void LogReporter::FindingV(const ProblemInfo& info, const char* format, va_list args) {
    RecordAndLog(info, format, args);
}

void LogReporter::ForgetProblems() {
    problemsLogged_ = false;
    worst_.reset();
}

} // namespace ardunel
