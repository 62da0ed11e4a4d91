#include "base/report.h"

#include "base/message_log.h"

namespace ardunel {

void Reporter::Log(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(format, args);
    va_end(args);
}

void Reporter::Problem(Severity severity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    ProblemV(severity, format, args);
    va_end(args);
}

void LogReporter::LogV(const char* format, va_list args) {
    log_.LogMessageV(format, args);
}

void LogReporter::ProblemV(Severity severity, const char* format, va_list args) {
    problemsLogged_ = true;
    if (!worst_ || severity > *worst_)
        worst_ = severity;
    log_.LogMessageV(format, args);
}

void LogReporter::ForgetProblems() {
    problemsLogged_ = false;
    worst_.reset();
}

} // namespace ardunel
