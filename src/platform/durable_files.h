#pragma once

#include <csignal>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace ardunel {

// The steps of a save that reach the disk, for code that wants to watch or fail them.
enum class FileStep { Create, Write, Truncate, Sync, Rename, Remove, Link, Copy, SetTime };

// Sees every step before it is taken. A test uses it to count the steps of a save, to stop the
// process at one of them, or to make one fail as a full disk would.
class FileStepWatcher {
public:
    virtual ~FileStepWatcher() = default;
    // 0 to take the step, else the error number the step fails with.
    virtual int Before(FileStep step, const std::string& path) = 0;
};

// The outcome of a step: on failure the path it failed on and the system's error number.
struct FileResult {
    int error = 0;
    std::string path;

    bool Ok() const { return error == 0; }
    // The path and the cause in the system's words: "\"/x/a.grf\": No space left on device".
    std::string Describe() const;
};

// The file systems that hold the files of a save, each open from before the save writes
// anything: the system reports a write that failed later (once it is written out) only to
// those who had the file system open when the write was made.
class FileSystems {
public:
    FileSystems() = default;
    ~FileSystems();
    FileSystems(FileSystems&& other) noexcept;
    FileSystems& operator=(FileSystems&& other) noexcept;
    FileSystems(const FileSystems&) = delete;
    FileSystems& operator=(const FileSystems&) = delete;

    // Opens the file system of `path`: of the nearest directory that exists on its way, so a
    // directory still to be made counts as the one it is made in. A file system opened before
    // is not opened again.
    FileResult Add(const std::string& path);

private:
    friend class DurableFiles;
    struct Open {
        uint64_t device;
        int fd;
        std::string directory;
    };
    void CloseAll();

    std::vector<Open> open_;
};

// The durable file steps of a save. Every step goes past the watcher, when there is one.
class DurableFiles {
public:
    explicit DurableFiles(FileStepWatcher* watcher = nullptr) : watcher_(watcher) {}

    // Creates `path` (which must not exist) holding `data`, with the mode, owner and group of
    // `like` where that file exists (its owner where this process may give files away, its group
    // where this process belongs to it). Flush() takes it to the disk.
    FileResult CreateFile(const std::string& path, std::span<const uint8_t> data,
                          const std::string& like) const;
    // Creates `path` as a copy of `from`: a clone where the file system shares blocks, else a
    // copy made by the kernel. It takes the mode, owner and group of `like` where that file
    // exists, else the mode of `from`. Flush() takes it to the disk.
    FileResult CopyFile(const std::string& from, const std::string& path,
                        const std::string& like = "") const;
    // A second name for `from`, or a copy where the file system cannot link.
    FileResult LinkOrCopy(const std::string& from, const std::string& path) const;
    // Writes `data` at `offset` of an existing file.
    FileResult WriteAt(const std::string& path, uint64_t offset,
                       std::span<const uint8_t> data) const;
    // Cuts a longer file back to `size` bytes; a shorter one is left alone.
    FileResult Truncate(const std::string& path, uint64_t size) const;
    // Makes a shorter file `size` bytes long, adding zero bytes; a longer file is left alone.
    FileResult Extend(const std::string& path, uint64_t size) const;
    // Takes every change made so far on the file systems of `systems` to the disk: one flush
    // for all the files a step of the save wrote, where a flush per file would cost a save of a
    // small level several times over.
    FileResult Flush(const FileSystems& systems) const;
    // Takes the entries of the directory that holds `path` to the disk: a rename in it, once
    // the files renamed were flushed.
    FileResult SyncDirectoryOf(const std::string& path) const;
    FileResult Rename(const std::string& from, const std::string& to) const;
    // Removes a file; one that is already gone is no failure.
    FileResult Remove(const std::string& path) const;
    FileResult SetLastWriteTime(const std::string& path, int64_t nanoseconds) const;

private:
    int Watch(FileStep step, const std::string& path) const;

    FileStepWatcher* watcher_;
};

// The file a path names once every symbolic link is followed: a save replaces that file and
// leaves the links as they are. A path that does not exist is returned as it is.
std::string LinkTarget(const std::string& path);

// Who owns a file.
struct FileOwner {
    uint32_t user = 0;
    uint32_t group = 0;
    bool operator==(const FileOwner&) const = default;
};
std::optional<FileOwner> OwnerOf(const std::string& path);
// "user alice and group staff", with numbers where the system knows no name.
std::string DescribeOwner(const FileOwner& owner);

// Whether the path itself names a symbolic link (whatever the directories on its way are).
bool IsSymbolicLink(const std::string& path);

// Whether this process may write the file or directory, as access() says. The super-user may
// write anything, but a file without any write permission was marked read-only by someone who
// wants it left alone, so for the super-user such a file is not writable either.
bool WritableByThisProcess(const std::string& path);

// An advisory lock on a file of its own, created when missing, held until the object goes; the
// file is removed then (where the directory lets this user remove it).
class FileLock {
public:
    enum class Outcome { Locked, Busy, Failed };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock without waiting. Busy when another holder has it; Failed when the lock
    // file cannot be made or opened (Error() then says why), or something other than a
    // regular file stands at its place.
    Outcome TryLock(const std::string& path);
    bool Held() const { return fd_ >= 0; }
    // The system's error number of the last TryLock that failed.
    int Error() const { return error_; }

private:
    void Release();

    int fd_ = -1;
    int error_ = 0;
    std::string path_;
};

// Holds back Ctrl-C, SIGTERM and SIGHUP while it lives; one that arrived meanwhile takes effect
// when it goes. A save in progress therefore ends before the program does.
class DeferredStopSignals {
public:
    DeferredStopSignals();
    ~DeferredStopSignals();
    DeferredStopSignals(const DeferredStopSignals&) = delete;
    DeferredStopSignals& operator=(const DeferredStopSignals&) = delete;

private:
    sigset_t saved_;
};

// The current time as "20261216T041429Z".
std::string UtcTimeStamp();

} // namespace ardunel
