#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// File-system operations the core needs, with their Linux behaviour. Paths are byte strings in
// which both '/' and '\\' separate directories.

// The current working directory, or empty when it cannot be read.
std::string CurrentDirectory();

// The path of an existing file or directory whose name matches `path` when ASCII case is
// ignored, one component at a time; where no entry matches, the component is kept as written.
// Game data copied from Windows media often has upper-case names while the program lower-cases
// the directories it derives, so every file is opened through this lookup. Backslashes become
// slashes.
std::string ResolvePath(const std::string& path);

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
// An open C library file, closed when the handle goes. Whoever needs the result of fclose (a
// file written through the buffer) closes it with std::fclose(handle.release()).
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens the resolved path with a C library mode ("rb", "r+b", ...); null when it cannot. A mode
// that opens an existing file ("r", "r+", with "b" or "e") opens only a regular file, a symbolic
// link to one included: a directory, FIFO, device or socket is refused at once, without waiting
// for a FIFO's writer or touching a device. NotAFileReason tells the user why.
FileHandle OpenFile(const std::string& path, const char* mode);

// Opens `path` exactly as written, without the lookup ignoring case: for names that are already
// resolved, that the program makes itself, or that the system gives. Refuses what is not a
// regular file as OpenFile does.
FileHandle OpenFileAsNamed(const std::string& path, const char* mode);

// When the resolved path names something that is there but is not a regular file, the words
// that say so after its name, as "is a FIFO, not a file"; empty for a regular file (a symbolic
// link to one included) or a missing one.
std::string NotAFileReason(const std::string& path);

// Opens the resolved path with a C library mode ("r", "r+", ...) and closes it again. A mode
// that writes fails on a file whose permission bits forbid writing, also for the super-user; a
// mode that opens an existing file fails on anything but a regular file, as OpenFile does.
bool CanOpen(const std::string& path, const char* mode);

// The names (not paths) of the regular files in `directory` whose names end in `ending`,
// compared without regard to ASCII case, sorted byte-wise.
std::vector<std::string> ListFilesWithEnding(const std::string& directory,
                                             const std::string& ending);

// The whole content of a file, or nothing when it cannot be read or is not a regular file.
// `maxSize` guards against reading something that cannot be a file of ours.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path,
                                                  uint64_t maxSize = (uint64_t{1} << 31) - 1);

// Replaces (or creates) the file with `data` so that it is never seen half-written: the bytes go
// to a temporary file in the same directory, which is flushed to disk and renamed over the
// target. On any failure the old file is left as it was, the temporary file is removed and the
// result is false.
bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data);

// Creates or replaces the file with `data` without a flush to disk: for output the next run makes
// again (pictures, indexes), where a flush per file would cost more than making it. Never for a
// file of a level. False when it could not be written whole.
bool WriteFilePlainly(const std::string& path, std::span<const uint8_t> data);

// Renames a file, replacing one of the new name; false when it could not.
bool RenameFile(const std::string& from, const std::string& to);

// Writes a file piece by piece as WriteFileAtomically writes it whole: into a temporary file
// beside it, flushed to disk and renamed over the old one by Commit. Until then the old file is
// as it was; a writer destroyed without a Commit removes its temporary file.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool Open(const std::string& path);
    // Appends at the end of what was written so far.
    bool Append(std::span<const uint8_t> data);
    // Overwrites bytes already written.
    bool WriteAt(uint64_t offset, std::span<const uint8_t> data);
    // True when every write succeeded and the file replaced the old one.
    bool Commit();

private:
    void Abandon();

    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool ok_ = false;
};

// Last-write time in nanoseconds since the epoch.
std::optional<int64_t> GetLastWriteTime(const std::string& path);
bool SetLastWriteTime(const std::string& path, int64_t nanoseconds);

// Whether anything of that name exists (the name resolved as for opening); a symbolic link counts
// even when what it points to is missing.
bool PathExists(const std::string& path);

// The names of every entry of a directory (not "." and ".."), sorted byte-wise; none when it
// cannot be read. The path is used as written.
std::vector<std::string> DirectoryEntries(const std::string& directory);

// Makes a directory as written. 0, or the system's error number (EEXIST when it exists).
int MakeDirectory(const std::string& path);

// Removes an empty directory as written; one that cannot be removed is left.
void RemoveEmptyDirectory(const std::string& path);

// Whether the resolved path names a regular file (following symbolic links).
bool IsRegularFile(const std::string& path);

// Whether the resolved path names a directory (following symbolic links).
bool IsDirectory(const std::string& path);

// The size of a file in bytes.
std::optional<uint64_t> FileSize(const std::string& path);

// Whether two paths name one file. Where both files exist they are compared by identity (device
// and inode, following symbolic links), so that a link or another spelling of a path is caught;
// otherwise by their resolved paths made absolute, with "." and ".." taken out.
bool SameFile(const std::string& a, const std::string& b);

} // namespace ardunel
