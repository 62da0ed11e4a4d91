/*
 * Formats the program's messages and sends them to a log file or attached stream, an optional copy
 * file and the message window. Write decides from openLine_, the state of the last problem's line,
 * what becomes of plain text that completes that line; WriteFileOnly goes round both that state
 * and the window. Opening a file or attaching a stream first closes the copy as well, so
 * CopyToFile has to come after them.
 */
#include "base/message_log.h"

#include "base/paths.h"
#include "platform/file_system.h"

namespace ardunel {

std::string FormatCut(const char* format, va_list args) {
    char buffer[MessageLog::kMaxLineBytes + 1];
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0)
        return {};
    // vsnprintf returns the length the whole text would have had, so a text of 5000 bytes is cut
    // here to the 4095 that the buffer holds before its terminator.
    return std::string(buffer, std::min<size_t>(static_cast<size_t>(length), sizeof buffer - 1));
}

std::string ToWindowText(const std::string& text) {
    std::string window;
    window.reserve(text.size() * 2);
    for (char c : text) {
        if (c == '\n')
            window += '\r';
        window += c;
    }
    return window;
}

std::string PreviousLogPath(const std::string& path) {
    auto [directory, name] = SplitPath(path);
    // Only the name is searched, so a dot in a directory does not count, and a leading dot starts
    // no extension: ".log" becomes ".log.1".
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return path + ".1";
    return directory + name.substr(0, dot) + ".1" + name.substr(dot);
}

void KeepPreviousLog(const std::string& path) {
    if (IsRegularFile(path))
        RenameFile(path, PreviousLogPath(path));
}

bool MessageLog::OpenFile(const std::string& path) {
    CloseFile();
    file_ = OpenFileAsNamed(path, "w").release();
    ownsFile_ = true;
    return file_ != nullptr;
}

void MessageLog::AttachStream(std::FILE* stream) {
    CloseFile();
    file_ = stream;
    ownsFile_ = false;
}

bool MessageLog::CopyToFile(const std::string& path) {
    if (copy_ != nullptr)
        std::fclose(copy_);
    copy_ = OpenFileAsNamed(path, "w").release();
    return copy_ != nullptr;
}

void MessageLog::CloseFile() {
    if (file_ != nullptr && ownsFile_)
        std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
    if (copy_ != nullptr)
        std::fclose(copy_);
    copy_ = nullptr;
}

void MessageLog::LogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogMessageV(format, args);
    va_end(args);
}

void MessageLog::LogMessageV(const char* format, va_list args) {
    if (format == nullptr)
        return;
    Write(LineKind::Plain, FormatCut(format, args));
}

void MessageLog::LogProblem(const std::string& text, bool shown) {
    if (shown) {
        Write(LineKind::Problem, text);
        return;
    }
    // Text without a line feed at its end leaves the line open, and Write then drops plain text up
    // to and including the next line feed.
    openLine_ = text.empty() || text.back() == '\n' ? OpenLine::None : OpenLine::Hidden;
}

void MessageLog::Write(LineKind kind, std::string_view text) {
    if (kind == LineKind::Plain && openLine_ == OpenLine::Hidden) {
        // The rest of a problem line that was left out goes with it.
        size_t end = text.find('\n');
        if (end == std::string_view::npos)
            return;
        // After a hidden problem, "size 3\nDone" leaves only "Done" to be logged.
        text.remove_prefix(end + 1);
        openLine_ = OpenLine::None;
        if (text.empty())
            return;
    }
    // StreamPart reads openLine_, so it has to run before the state is updated below.
    WriteTo(file_, StreamPart(kind, text));
    WriteTo(copy_, text);
    if (kind == LineKind::Problem)
        openLine_ = text.empty() || text.back() == '\n' ? OpenLine::None : OpenLine::Shown;
    else if (text.find('\n') != std::string_view::npos)
        openLine_ = OpenLine::None;
    if (windowOpen_)
        ui_.AppendToMessageWindow(ToWindowText(std::string(text)));
    // Events are processed even when no window is open; the flag is only raised here, not cleared.
    if (ui_.PumpMessages() && quitRequested_ != nullptr)
        *quitRequested_ = true;
}

std::string_view MessageLog::StreamPart(LineKind kind, std::string_view text) const {
    if (!streamProblemsOnly_ || ownsFile_ || kind == LineKind::Problem)
        return text;
    // Plain text goes only as far as it completes the line of a problem.
    if (openLine_ != OpenLine::Shown)
        return {};
    size_t end = text.find('\n');
    return end == std::string_view::npos ? text : text.substr(0, end + 1);
}

void MessageLog::WriteTo(std::FILE* file, std::string_view text) {
    if (file == nullptr || text.empty())
        return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
}

void MessageLog::WriteFileOnly(const char* format, ...) {
    if ((file_ == nullptr && copy_ == nullptr) || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    WriteTo(file_, text);
    WriteTo(copy_, text);
}

} // namespace ardunel
