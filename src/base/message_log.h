#pragma once

#include "ui/user_interface.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>

namespace ardunel {

// Every report of the program's work: each line goes to the log file (flushed at once, so it
// survives a crash) and to the message window of the current action cycle, and then the user
// interface gets to process its waiting events, which keeps it alive during long work.
class MessageLog {
public:
    // Formatted text longer than this is cut, in both outputs.
    static constexpr size_t kMaxLineBytes = 4095;

    explicit MessageLog(UserInterface& ui) : ui_(ui) {}
    ~MessageLog() { CloseFile(); }
    MessageLog(const MessageLog&) = delete;
    MessageLog& operator=(const MessageLog&) = delete;

    // Creates or empties the log file. False (and logging to the window only) when it cannot.
    bool OpenFile(const std::string& path);
    void CloseFile();
    // Writes the log to a stream the caller keeps open (the command line's standard output)
    // instead of a file of its own.
    void AttachStream(std::FILE* stream);
    bool HasFile() const { return file_ != nullptr; }
    // Also writes every line to a file of its own (the command line's --log), which is created or
    // emptied. False when it cannot be opened.
    bool CopyToFile(const std::string& path);
    // Lets only problem lines through to an attached stream (the command line's -q); the window,
    // the log file and its copy still get every line.
    void SetStreamShowsProblemsOnly(bool problemsOnly) { streamProblemsOnly_ = problemsOnly; }

    // Whether a message window exists to receive the lines.
    void SetWindowOpen(bool open) { windowOpen_ = open; }
    bool WindowOpen() const { return windowOpen_; }

    // Called with true when event processing reported a request to quit.
    void SetQuitHandler(std::atomic<bool>* quitRequested) { quitRequested_ = quitRequested; }

    __attribute__((format(printf, 2, 3))) void LogMessage(const char* format, ...);
    void LogMessageV(const char* format, va_list args);
    // Logs the text of a problem, or, when `shown` is false, leaves it out together with the
    // rest of its line that plain messages after it complete.
    void LogProblem(const std::string& text, bool shown);

    // Writes to the log file alone, without the window and without processing events.
    __attribute__((format(printf, 2, 3))) void WriteFileOnly(const char* format, ...);

private:
    enum class LineKind { Plain, Problem };
    // A problem's line that plain messages after it are still completing, shown or left out.
    enum class OpenLine { None, Shown, Hidden };
    void Write(LineKind kind, std::string_view text);
    // What of a message goes to the attached stream.
    std::string_view StreamPart(LineKind kind, std::string_view text) const;
    static void WriteTo(std::FILE* file, std::string_view text);

    UserInterface& ui_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    std::FILE* copy_ = nullptr;
    bool streamProblemsOnly_ = false;
    OpenLine openLine_ = OpenLine::None;
    bool windowOpen_ = false;
    std::atomic<bool>* quitRequested_ = nullptr;
};

// Where the log that was at `path` is kept when a new one starts: "Ardunel_log.txt" keeps it as
// "Ardunel_log.1.txt".
std::string PreviousLogPath(const std::string& path);
// Renames the log file at `path`, if there is one, to PreviousLogPath, replacing the log kept
// there before. Run before the new log is opened.
void KeepPreviousLog(const std::string& path);

// Formats like the C library's printf into at most MessageLog::kMaxLineBytes bytes.
std::string FormatCut(const char* format, va_list args);

// The window copy of a text: every line feed preceded by a carriage return.
std::string ToWindowText(const std::string& text);

} // namespace ardunel
