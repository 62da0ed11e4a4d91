#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// The byte streams of the scene-file code: one interface over a file, a possibly compressed
// file and a block of memory, so that the same code can read from any of them. Failures come
// back as results; nothing throws. Positions and sizes are byte counts from the start.
class ByteStream {
public:
    virtual ~ByteStream() = default;

    // Copies the next `count` bytes into `buffer` and advances; true only when all of them were
    // there.
    virtual bool Read(void* buffer, size_t count) = 0;
    // The next byte, or 0 when there is none.
    virtual uint8_t ReadByte() = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual bool Skip(int64_t delta) = 0;
    // The total size, or -1 when the stream cannot tell.
    virtual int64_t Size() = 0;
    // The current position, or -1 when the stream cannot tell.
    virtual int64_t Tell() = 0;
    // Every byte of the stream, when it holds them in memory; empty otherwise.
    virtual std::span<const uint8_t> InMemory() const { return {}; }
};

// A stream that can also be written.
class WritableByteStream : public ByteStream {
public:
    virtual bool Write(const void* buffer, size_t count) = 0;
};

// A stream over a C library file opened in binary mode; the stream closes it.
class FileStream : public WritableByteStream {
public:
    FileStream() = default;
    explicit FileStream(std::FILE* file) : file_(file) {}
    ~FileStream() override { Close(); }
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Opens `path` (looked up ignoring case) with a C library mode such as "rb" or "wb".
    bool Open(const std::string& path, const char* mode);
    // True when there was no file or it closed cleanly.
    bool Close();
    bool IsOpen() const { return file_ != nullptr; }

    bool Read(void* buffer, size_t count) override;
    uint8_t ReadByte() override;
    bool Seek(int64_t position) override;
    bool Skip(int64_t delta) override;
    int64_t Size() override;
    int64_t Tell() override;
    bool Write(const void* buffer, size_t count) override;

private:
    std::FILE* file_ = nullptr;
};

// A stream over a block of memory, which it either borrows or owns. It never grows: a write
// past the end fails. A position beyond the end is allowed; reads from there fail.
class MemoryCursor : public WritableByteStream {
public:
    // Borrows the block; the caller keeps it alive.
    explicit MemoryCursor(std::span<uint8_t> data) : data_(data) {}
    explicit MemoryCursor(std::span<const uint8_t> data);
    // Owns the block.
    explicit MemoryCursor(std::vector<uint8_t> owned);

    bool Read(void* buffer, size_t count) override;
    uint8_t ReadByte() override;
    bool Seek(int64_t position) override;
    bool Skip(int64_t delta) override;
    int64_t Size() override { return static_cast<int64_t>(data_.size()); }
    int64_t Tell() override { return position_; }
    std::span<const uint8_t> InMemory() const override { return data_; }
    bool Write(const void* buffer, size_t count) override;

private:
    bool Fits(size_t count) const;

    std::vector<uint8_t> owned_;
    std::span<uint8_t> data_;
    bool readOnly_ = false;
    int64_t position_ = 0;
};

// Reads a file that may be stored compressed with the COMPRESS tool (SZDD). A compressed file
// is expanded into memory when opened; any other file is read as it is. Positions count in the
// expanded data. Unlike the system reader this stands in for, it knows its size and position,
// and a read that would run past the end fails.
class ExpandingFileReader : public ByteStream {
public:
    ExpandingFileReader() = default;
    ~ExpandingFileReader() override { Close(); }
    ExpandingFileReader(const ExpandingFileReader&) = delete;
    ExpandingFileReader& operator=(const ExpandingFileReader&) = delete;

    // False when the file cannot be opened or is a damaged SZDD file.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const { return plain_.IsOpen() || expandedOpen_; }
    // True when the open file was compressed.
    bool WasExpanded() const { return expandedOpen_; }

    bool Read(void* buffer, size_t count) override;
    uint8_t ReadByte() override;
    bool Seek(int64_t position) override;
    bool Skip(int64_t delta) override;
    int64_t Size() override;
    int64_t Tell() override;
    std::span<const uint8_t> InMemory() const override;

private:
    FileStream plain_;
    int64_t plainSize_ = 0;
    std::vector<uint8_t> expanded_;
    bool expandedOpen_ = false;
    int64_t position_ = 0;
};

// Reads bytes up to and excluding the first 0 byte (which is consumed); a text cut off by the
// end of the stream ends there.
std::string ReadString(ByteStream& stream);

} // namespace ardunel
