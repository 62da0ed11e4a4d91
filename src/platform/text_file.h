#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ardunel {

// Text files are read the way a C library in text mode hands them to a program written for
// Windows: a carriage return right before a line feed is dropped, every other byte stays.

// The whole text of the file at `path` (opened through the case-insensitive lookup), or nothing
// when it cannot be read.
std::optional<std::string> ReadTextFile(const std::string& path);

// `bytes` with every carriage return that stands right before a line feed removed.
std::string ToTextMode(std::string_view bytes);

// Hands out a text line by line as the C library's fgets does with a buffer of
// `maxBytes` + 1 bytes: a piece ends after its line feed, after `maxBytes` bytes, or at the end
// of the text, whichever comes first. A longer line thus comes in several pieces.
class LineReader {
public:
    LineReader(std::string_view text, size_t maxBytes) : text_(text), maxBytes_(maxBytes) {}

    // The next piece, line feed included when it has one; false at the end of the text.
    bool Next(std::string_view& piece);

    bool AtEnd() const { return position_ >= text_.size(); }
    size_t Position() const { return position_; }
    void Seek(size_t position) { position_ = position < text_.size() ? position : text_.size(); }

private:
    std::string_view text_;
    size_t maxBytes_;
    size_t position_ = 0;
};

// The text up to its first NUL byte: what C string handling makes of a line read from a file.
std::string_view UpToNul(std::string_view text);

} // namespace ardunel
