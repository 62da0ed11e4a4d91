#pragma once

#include "platform/user_interface.h"

#include <cstdarg>
#include <cstdio>
#include <string>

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

    // Whether a message window exists to receive the lines.
    void SetWindowOpen(bool open) { windowOpen_ = open; }
    bool WindowOpen() const { return windowOpen_; }

    // Called with true when event processing reported a request to quit.
    void SetQuitHandler(bool* quitRequested) { quitRequested_ = quitRequested; }

    __attribute__((format(printf, 2, 3))) void LogMessage(const char* format, ...);
    void LogMessageV(const char* format, va_list args);

    // Writes to the log file alone, without the window and without processing events.
    __attribute__((format(printf, 2, 3))) void WriteFileOnly(const char* format, ...);

private:
    UserInterface& ui_;
    std::FILE* file_ = nullptr;
    bool ownsFile_ = false;
    bool windowOpen_ = false;
    bool* quitRequested_ = nullptr;
};

// Formats like the C library's printf into at most MessageLog::kMaxLineBytes bytes.
std::string FormatCut(const char* format, va_list args);

// The window copy of a text: every line feed preceded by a carriage return.
std::string ToWindowText(const std::string& text);

} // namespace ardunel
