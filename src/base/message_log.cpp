#include "base/message_log.h"

#include "platform/file_system.h"

namespace ardunel {

std::string FormatCut(const char* format, va_list args) {
    char buffer[MessageLog::kMaxLineBytes + 1];
    int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length < 0)
        return {};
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

void MessageLog::CloseFile() {
    if (file_ != nullptr && ownsFile_)
        std::fclose(file_);
    file_ = nullptr;
    ownsFile_ = false;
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
    std::string text = FormatCut(format, args);
    if (file_ != nullptr) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
    }
    if (windowOpen_)
        ui_.AppendToMessageWindow(ToWindowText(text));
    if (ui_.PumpMessages() && quitRequested_ != nullptr)
        *quitRequested_ = true;
}

void MessageLog::WriteFileOnly(const char* format, ...) {
    if (file_ == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    std::string text = FormatCut(format, args);
    va_end(args);
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
}

} // namespace ardunel
