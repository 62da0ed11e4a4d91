#pragma once

#include "base/problems.h"
#include "platform/action_progress.h"

#include <cstdarg>
#include <optional>

namespace ardunel {

class MessageLog;

// Where a parser or subsystem sends what the user reads about its work: plain lines, problems
// with their code, and whether per-item detail lines are wanted. A subsystem that only
// reports takes this instead of the program's whole state, so that it can be run and tested on
// its own. It also leads to the running action's progress: the subsystems name their long steps
// and pass safe points through it.
class Reporter : public ProgressLink {
public:
    virtual ~Reporter() = default;

    __attribute__((format(printf, 2, 3))) void Log(const char* format, ...);
    // The first line of a problem: its text carries the severity word and the indentation the
    // user reads, its code the severity the program counts. Lines that explain the problem
    // further follow with Log.
    __attribute__((format(printf, 3, 4))) void Problem(const ProblemInfo& info, const char* format,
                                                       ...);
    // A problem of the level found by a check that changes nothing (verification): logged and
    // recorded like a problem, but it is no trouble of the action's own work, so that the
    // decisions about a save do not count it.
    __attribute__((format(printf, 3, 4))) void Finding(const ProblemInfo& info, const char* format,
                                                       ...);

    virtual void LogV(const char* format, va_list args) = 0;
    virtual void ProblemV(const ProblemInfo& info, const char* format, va_list args) = 0;
    virtual void FindingV(const ProblemInfo& info, const char* format, va_list args) = 0;
    // Per-item lines (each mesh, instance, value and texture handled) are wanted.
    virtual bool Detailed() const = 0;
};

// Reports into the message log and records every problem and finding. A problem also sets
// `problemsLogged`, which chooses the text of the save question, and unless its code is ignored
// is remembered by its severity, which decides whether a strict save may go on and how a saving
// run ends.
class LogReporter final : public Reporter {
public:
    LogReporter(MessageLog& log, ProblemRecords& records, bool& problemsLogged,
                const bool& detailed)
        : log_(log), records_(records), problemsLogged_(problemsLogged), detailed_(detailed) {}

    void LogV(const char* format, va_list args) override;
    void ProblemV(const ProblemInfo& info, const char* format, va_list args) override;
    void FindingV(const ProblemInfo& info, const char* format, va_list args) override;
    bool Detailed() const override { return detailed_; }

    // The most severe problem reported since the last ForgetProblems, if any.
    std::optional<Severity> WorstProblem() const { return worst_; }
    // True when a WARNING or an ERROR was reported since the last ForgetProblems.
    bool WarningsOrErrors() const { return worst_ && *worst_ != Severity::Note; }
    // Clears `problemsLogged` and the remembered severity; the records stay.
    void ForgetProblems();

private:
    // Records the problem and logs it unless the records leave it out; false when ignored.
    bool RecordAndLog(const ProblemInfo& info, const char* format, va_list args);

    MessageLog& log_;
    ProblemRecords& records_;
    bool& problemsLogged_;
    const bool& detailed_;
    std::optional<Severity> worst_;
};

} // namespace ardunel
