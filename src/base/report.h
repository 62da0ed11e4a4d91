#pragma once

#include <cstdarg>
#include <optional>

namespace ardunel {

class MessageLog;

// How bad a problem in the user's input is. The word at the start of the problem's line says the
// same to a person; this says it to the program.
enum class Severity { Note, Warning, Error };

// Where a parser or subsystem sends what the user reads about its work: plain lines, problems
// with their severity, and whether per-item detail lines are wanted. A subsystem that only
// reports takes this instead of the program's whole state, so that it can be run and tested on
// its own.
class Reporter {
public:
    virtual ~Reporter() = default;

    __attribute__((format(printf, 2, 3))) void Log(const char* format, ...);
    // The first line of a problem: its text carries the severity word and the indentation the
    // user reads. Lines that explain the problem further follow with Log.
    __attribute__((format(printf, 3, 4))) void Problem(Severity severity, const char* format, ...);

    virtual void LogV(const char* format, va_list args) = 0;
    virtual void ProblemV(Severity severity, const char* format, va_list args) = 0;
    // Per-item lines (each mesh, instance, value and texture handled) are wanted.
    virtual bool Detailed() const = 0;
};

// Reports into the message log. A problem also sets `problemsLogged`, which chooses the text of
// the save question, and is remembered by its severity, which decides whether a strict save may
// go on and how a saving run ends.
class LogReporter final : public Reporter {
public:
    LogReporter(MessageLog& log, bool& problemsLogged, const bool& detailed)
        : log_(log), problemsLogged_(problemsLogged), detailed_(detailed) {}

    void LogV(const char* format, va_list args) override;
    void ProblemV(Severity severity, const char* format, va_list args) override;
    bool Detailed() const override { return detailed_; }

    // The most severe problem reported since the last ForgetProblems, if any.
    std::optional<Severity> WorstProblem() const { return worst_; }
    // True when a WARNING or an ERROR was reported since the last ForgetProblems.
    bool WarningsOrErrors() const { return worst_ && *worst_ != Severity::Note; }
    // Clears `problemsLogged` and the remembered severity.
    void ForgetProblems();

private:
    MessageLog& log_;
    bool& problemsLogged_;
    const bool& detailed_;
    std::optional<Severity> worst_;
};

} // namespace ardunel
