/*
 * Loads text files with Windows line ends reduced to line feeds, and cuts text into bounded lines
 * or at its first NUL. The pieces that LineReader and UpToNul return are views, so the text behind
 * them must outlive them.
 */
#include "platform/text_file.h"

#include "platform/file_system.h"

#include <algorithm>

namespace ardunel {

std::optional<std::string> ReadTextFile(const std::string& path) {
    auto bytes = ReadWholeFile(ResolvePath(path));
    if (!bytes)
        return std::nullopt;
    return ToTextMode(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

std::string ToTextMode(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Only the last carriage return before a line feed goes: "a\r\r\n" becomes "a\r\n".
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            continue;
        text += bytes[i];
    }
    return text;
}

bool LineReader::Next(std::string_view& piece) {
    // A limit of 0 would yield empty pieces forever without moving the position.
    if (AtEnd() || maxBytes_ == 0)
        return false;
    size_t limit = std::min(text_.size() - position_, maxBytes_);
    std::string_view window = text_.substr(position_, limit);
    size_t lineFeed = window.find('\n');
    size_t length = lineFeed == std::string_view::npos ? limit : lineFeed + 1;
    piece = text_.substr(position_, length);
    position_ += length;
    return true;
}

std::string_view UpToNul(std::string_view text) {
    size_t nul = text.find('\0');
    return nul == std::string_view::npos ? text : text.substr(0, nul);
}

} // namespace ardunel
