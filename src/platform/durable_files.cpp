#include "platform/durable_files.h"

#include "platform/path_parts.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <grp.h>
#include <linux/fs.h>
#include <memory>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ardunel {

namespace {

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // Closes now; false when the system reports an error (a delayed write that failed).
    bool Close() {
        int fd = fd_;
        fd_ = -1;
        return fd < 0 || close(fd) == 0;
    }

private:
    int fd_;
};

FileResult Failed(int error, const std::string& path) {
    return FileResult{error != 0 ? error : EIO, path};
}

FileResult FailedNow(const std::string& path) {
    return Failed(errno, path);
}

int WriteAll(int fd, std::span<const uint8_t> data, uint64_t offset) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n =
            pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += static_cast<size_t>(n);
    }
    return 0;
}

// Copies the bytes of `from` into the empty file `to`: a clone that shares the blocks where the
// file system can, else a copy in the kernel, else through a buffer.
int CopyContents(int from, int to) {
    if (ioctl(to, FICLONE, from) == 0)
        return 0;
    struct stat info {};
    if (fstat(from, &info) != 0)
        return errno;
    off_t remaining = info.st_size;
    while (remaining > 0) {
        ssize_t n = copy_file_range(from, nullptr, to, nullptr, static_cast<size_t>(remaining), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL))
            break;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        remaining -= n;
    }
    if (remaining == 0)
        return 0;
    // The kernel could not copy between these files: a plain loop over what is left.
    off_t at = info.st_size - remaining;
    static constexpr size_t kChunk = 1 << 20;
    auto buffer = std::make_unique_for_overwrite<uint8_t[]>(kChunk);
    while (remaining > 0) {
        ssize_t n = pread(from, buffer.get(), kChunk, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        if (int error =
                WriteAll(to, {buffer.get(), static_cast<size_t>(n)}, static_cast<uint64_t>(at)))
            return error;
        at += n;
        remaining -= n;
    }
    return 0;
}

// Gives the open file the mode, owner and group of `like`, when that file exists. Only the
// super-user may give a file away; anyone else still keeps its group where they belong to it,
// so that the others of a group that shares a level can go on saving it. Where neither can be
// kept the new file is this process's own.
int TakeOwnershipOf(int fd, const std::string& like) {
    struct stat old {};
    if (like.empty() || stat(like.c_str(), &old) != 0)
        return 0;
    if (fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (geteuid() == 0)
            return errno;
        (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
    if (fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    return 0;
}

} // namespace

FileSystems::~FileSystems() {
    CloseAll();
}

FileSystems::FileSystems(FileSystems&& other) noexcept : open_(std::move(other.open_)) {
    other.open_.clear();
}

FileSystems& FileSystems::operator=(FileSystems&& other) noexcept {
    if (this != &other) {
        CloseAll();
        open_ = std::move(other.open_);
        other.open_.clear();
    }
    return *this;
}

void FileSystems::CloseAll() {
    for (const Open& system : open_)
        close(system.fd);
    open_.clear();
}

FileResult FileSystems::Add(const std::string& path) {
    std::string directory = path.empty() ? "." : path;
    struct stat info {};
    while (stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        directory = ParentDirectory(directory);
        if (directory == "." || directory == "/") {
            if (stat(directory.c_str(), &info) != 0)
                return FailedNow(directory);
            break;
        }
    }
    const auto device = static_cast<uint64_t>(info.st_dev);
    for (const Open& system : open_)
        if (system.device == device)
            return {};
    int fd = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return FailedNow(directory);
    open_.push_back({device, fd, directory});
    return {};
}

std::string FileResult::Describe() const {
    return "\"" + path + "\": " + std::strerror(error);
}

int DurableFiles::Watch(FileStep step, const std::string& path) const {
    return watcher_ != nullptr ? watcher_->Before(step, path) : 0;
}

FileResult DurableFiles::CreateFile(const std::string& path, std::span<const uint8_t> data,
                                    const std::string& like) const {
    if (int error = Watch(FileStep::Create, path))
        return Failed(error, path);
    Descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!fd.Valid())
        return FailedNow(path);
    if (int error = TakeOwnershipOf(fd.Get(), like))
        return Failed(error, path);
    if (int error = Watch(FileStep::Write, path))
        return Failed(error, path);
    if (int error = WriteAll(fd.Get(), data, 0))
        return Failed(error, path);
    if (!fd.Close())
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::CopyFile(const std::string& from, const std::string& path,
                                  const std::string& like) const {
    if (int error = Watch(FileStep::Copy, path))
        return Failed(error, path);
    Descriptor source(open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (!source.Valid())
        return FailedNow(from);
    struct stat info {};
    if (fstat(source.Get(), &info) != 0)
        return FailedNow(from);
    Descriptor fd(
        open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
    if (!fd.Valid())
        return FailedNow(path);
    if (int error = CopyContents(source.Get(), fd.Get()))
        return Failed(error, path);
    if (int error = TakeOwnershipOf(fd.Get(), like))
        return Failed(error, path);
    if (!fd.Close())
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::LinkOrCopy(const std::string& from, const std::string& path) const {
    if (int error = Watch(FileStep::Link, path))
        return Failed(error, path);
    if (link(from.c_str(), path.c_str()) == 0)
        return {};
    if (errno == EEXIST)
        return FailedNow(path);
    return CopyFile(from, path);
}

FileResult DurableFiles::WriteAt(const std::string& path, uint64_t offset,
                                 std::span<const uint8_t> data) const {
    if (int error = Watch(FileStep::Write, path))
        return Failed(error, path);
    Descriptor fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Valid())
        return FailedNow(path);
    if (int error = WriteAll(fd.Get(), data, offset))
        return Failed(error, path);
    if (!fd.Close())
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::Truncate(const std::string& path, uint64_t size) const {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return FailedNow(path);
    if (static_cast<uint64_t>(info.st_size) <= size)
        return {};
    if (int error = Watch(FileStep::Truncate, path))
        return Failed(error, path);
    if (truncate(path.c_str(), static_cast<off_t>(size)) != 0)
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::Extend(const std::string& path, uint64_t size) const {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return FailedNow(path);
    if (static_cast<uint64_t>(info.st_size) >= size)
        return {};
    if (int error = Watch(FileStep::Write, path))
        return Failed(error, path);
    Descriptor fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.Valid())
        return FailedNow(path);
    // Reserve the blocks, so that a full disk shows now and not as a failed flush later.
    int error = posix_fallocate(fd.Get(), 0, static_cast<off_t>(size));
    if (error == EOPNOTSUPP || error == EINVAL)
        error = ftruncate(fd.Get(), static_cast<off_t>(size)) == 0 ? 0 : errno;
    if (error != 0)
        return Failed(error, path);
    if (!fd.Close())
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::Flush(const FileSystems& systems) const {
    for (const FileSystems::Open& system : systems.open_) {
        if (int error = Watch(FileStep::Sync, system.directory))
            return Failed(error, system.directory);
        if (syncfs(system.fd) != 0)
            return FailedNow(system.directory);
    }
    return {};
}

FileResult DurableFiles::SyncDirectoryOf(const std::string& path) const {
    std::string directory = ParentDirectory(path);
    if (int error = Watch(FileStep::Sync, directory))
        return Failed(error, directory);
    Descriptor fd(open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.Valid() || fsync(fd.Get()) != 0)
        return FailedNow(directory);
    return {};
}

FileResult DurableFiles::Rename(const std::string& from, const std::string& to) const {
    if (int error = Watch(FileStep::Rename, to))
        return Failed(error, to);
    if (rename(from.c_str(), to.c_str()) != 0)
        return FailedNow(to);
    return {};
}

FileResult DurableFiles::Remove(const std::string& path) const {
    if (int error = Watch(FileStep::Remove, path))
        return Failed(error, path);
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return FailedNow(path);
    return {};
}

FileResult DurableFiles::SetLastWriteTime(const std::string& path, int64_t nanoseconds) const {
    if (int error = Watch(FileStep::SetTime, path))
        return Failed(error, path);
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = nanoseconds / 1000000000;
    times[1].tv_nsec = nanoseconds % 1000000000;
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
        return FailedNow(path);
    return {};
}

std::string LinkTarget(const std::string& path) {
    char resolved[PATH_MAX];
    if (realpath(path.c_str(), resolved) == nullptr)
        return path;
    return resolved;
}

std::optional<FileOwner> OwnerOf(const std::string& path) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileOwner{info.st_uid, info.st_gid};
}

std::string DescribeOwner(const FileOwner& owner) {
    std::vector<char> buffer(16384);
    std::string user = std::to_string(owner.user);
    std::string group = std::to_string(owner.group);
    struct passwd account {};
    struct passwd* found = nullptr;
    if (getpwuid_r(owner.user, &account, buffer.data(), buffer.size(), &found) == 0 && found)
        user = found->pw_name;
    struct group entry {};
    struct group* foundGroup = nullptr;
    if (getgrgid_r(owner.group, &entry, buffer.data(), buffer.size(), &foundGroup) == 0 &&
        foundGroup)
        group = foundGroup->gr_name;
    return "user " + user + " and group " + group;
}

bool IsSymbolicLink(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool WritableByThisProcess(const std::string& path) {
    if (access(path.c_str(), W_OK) != 0)
        return false;
    struct stat info {};
    if (geteuid() != 0 || stat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return true;
    return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

FileLock::~FileLock() {
    Release();
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
    other.fd_ = -1;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        Release();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

// The lock file is removed while it is still locked, so that none is left beside the level. A
// run that opened it just before then finds, once it has the lock, that its file is no longer
// the one of that name, and tries again.
void FileLock::Release() {
    if (fd_ < 0)
        return;
    unlink(path_.c_str());
    close(fd_);
    fd_ = -1;
}

FileLock::Outcome FileLock::TryLock(const std::string& path) {
    Release();
    error_ = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // flock() needs no write permission, so the file is opened for reading: every user who
        // may save the level can then lock a lock file another user made. A link or a
        // directory at its place is refused rather than followed or locked.
        int fd = open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0444);
        if (fd < 0) {
            error_ = errno;
            return Outcome::Failed;
        }
        struct stat locked {};
        if (fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            error_ = S_ISDIR(locked.st_mode) ? EISDIR : EINVAL;
            close(fd);
            return Outcome::Failed;
        }
        // Readable by all whatever this user's umask, so that others of a group sharing the
        // level can take the lock too. Only the file's owner can change its mode; a lock file
        // of someone else's keeps theirs.
        if (locked.st_uid == geteuid() && (locked.st_mode & 0444) != 0444)
            (void)!fchmod(fd, 0444);
        if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool busy = errno == EWOULDBLOCK;
            error_ = busy ? 0 : errno;
            close(fd);
            return busy ? Outcome::Busy : Outcome::Failed;
        }
        struct stat named {};
        if (lstat(path.c_str(), &named) == 0 && locked.st_dev == named.st_dev &&
            locked.st_ino == named.st_ino) {
            fd_ = fd;
            path_ = path;
            return Outcome::Locked;
        }
        close(fd);
    }
    return Outcome::Busy;
}

DeferredStopSignals::DeferredStopSignals() {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &stops, &saved_);
}

DeferredStopSignals::~DeferredStopSignals() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

std::string UtcTimeStamp() {
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

} // namespace ardunel
