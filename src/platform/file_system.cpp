/*
 * Gives file access by way of POSIX calls, with failures reported through return values. Most
 * functions first send their path through ResolvePath, which finds the spelling on disk; those
 * that rename files, make or remove directories or list every entry use it as written. Opening for
 * reading ends in OpenRegularFile, which checks the file before and after the open. Atomic
 * replacement goes through AtomicFileWriter: Open, then any number of Append and WriteAt calls,
 * then Commit, all sharing one descriptor and one success flag. Nothing is cached, so each lookup
 * reads the disk again.
 */
#include "platform/file_system.h"

#include "platform/durable_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ardunel {

namespace {

struct DirCloser {
    void operator()(DIR* dir) const { closedir(dir); }
};

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The entry of `directory` whose name equals `name` ignoring ASCII case; an exact match wins.
std::optional<std::string> FindEntryIgnoringCase(const std::string& directory,
                                                 const std::string& name) {
    // ResolvePath passes an empty directory for the first component of a relative path, which
    // means the current directory.
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.empty() ? "." : directory.c_str()));
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    while (dirent* entry = readdir(dir.get())) {
        if (name == entry->d_name)
            return name;
        // The first inexact match is kept while the scan goes on, since an exact one may still
        // follow. Among several inexact matches the order of readdir decides.
        if (!found && strcasecmp(name.c_str(), entry->d_name) == 0)
            found = entry->d_name;
    }
    return found;
}

} // namespace

std::string CurrentDirectory() {
    std::string buffer(4096, '\0');
    if (getcwd(buffer.data(), buffer.size()) == nullptr)
        return {};
    // getcwd ends the path with a null byte; cutting there drops the unused rest of the buffer.
    buffer.resize(buffer.find('\0'));
    return buffer;
}

std::string ResolvePath(const std::string& path) {
    std::string normal = path;
    std::replace(normal.begin(), normal.end(), '\\', '/');
    struct stat info {};
    // A path that exists as spelled is returned without reading a single directory, so only misses
    // pay for the scan below.
    if (normal.empty() || stat(normal.c_str(), &info) == 0)
        return normal;

    std::string resolved;
    size_t start = 0;
    if (normal[0] == '/') {
        resolved = "/";
        start = 1;
    }
    // With "MAPS/One.dat" on disk, "maps/one.dat" is looked up as "maps" in the current directory,
    // giving "MAPS/", then as "one.dat" in "MAPS/". The comparison is <= so that a path ending in
    // a slash gets a last round with an empty component, which adds nothing.
    while (start <= normal.size()) {
        size_t end = normal.find('/', start);
        if (end == std::string::npos)
            end = normal.size();
        std::string component = normal.substr(start, end - start);
        if (!component.empty() && component != "." && component != "..") {
            // Each lookup uses the spelling found so far. Once a directory is missing, opendir
            // fails for the components below it and they stay as written.
            auto entry = FindEntryIgnoringCase(resolved, component);
            resolved += entry ? *entry : component;
        } else {
            resolved += component;
        }
        if (end < normal.size())
            resolved += '/';
        start = end + 1;
    }
    return resolved;
}

FileHandle OpenFile(const std::string& path, const char* mode) {
    return OpenFileAsNamed(ResolvePath(path), mode);
}

namespace {

// "r" and "r+" open a file that is there; "w" and "a" make or extend one.
bool OpensExistingFile(const char* mode) {
    return mode[0] == 'r';
}

// An existing file opened as fopen would open it, but only when it is a regular file. Special
// files are turned away before they are opened where the name shows them, and the open itself
// does not block (without a writer, opening a FIFO would wait forever) and is checked on the
// descriptor, so that nothing put in the file's place meanwhile gets through.
FileHandle OpenRegularFile(const std::string& path, const char* mode) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return nullptr;
    if (!S_ISREG(info.st_mode)) {
        // errno is set here because stat succeeded and left no reason for the caller to read.
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return nullptr;
    }
    const bool update = std::strchr(mode, '+') != nullptr;
    const int cloexec = std::strchr(mode, 'e') != nullptr ? O_CLOEXEC : 0;
    // O_NOCTTY keeps a terminal from becoming the controlling one if it takes the file's place
    // after the stat.
    int fd = open(path.c_str(), (update ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | cloexec);
    if (fd < 0)
        return nullptr;
    int flags = 0;
    // The order matters: flags is filled only after the descriptor has proved to be a regular
    // file, and O_NONBLOCK is then taken off so that the stream gets an ordinary blocking
    // descriptor.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (flags = fcntl(fd, F_GETFL)) < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        // Set after close, which could overwrite errno itself.
        errno = EINVAL;
        return nullptr;
    }
    std::FILE* file = fdopen(fd, update ? "r+" : "r");
    // A successful fdopen hands the descriptor to the stream; after a failed one it still belongs
    // to this function.
    if (file == nullptr)
        close(fd);
    return FileHandle(file);
}

// What a special file is, for the user; null for a kind without a common name.
const char* KindOfSpecialFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return nullptr;
}

} // namespace

FileHandle OpenFileAsNamed(const std::string& path, const char* mode) {
    if (OpensExistingFile(mode))
        return OpenRegularFile(path, mode);
    return FileHandle(std::fopen(path.c_str(), mode));
}

std::string NotAFileReason(const std::string& path) {
    struct stat info {};
    if (stat(ResolvePath(path).c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return {};
    const char* kind = KindOfSpecialFile(info.st_mode);
    return kind != nullptr ? std::string("is ") + kind + ", not a file" : "is not a regular file";
}

namespace {

// A file that exists and that this process may not write: by its permissions for the process's
// user and every group it is in, the supplementary ones too. The super-user may write anything,
// but a file without any write permission was marked read-only by a level maker who wants it
// left alone, whoever runs the program.
bool IsReadOnlyForThisProcess(const std::string& path) {
    struct stat info {};
    // A missing file is not read-only, so CanOpen goes on to try creating it.
    return stat(path.c_str(), &info) == 0 && !WritableByThisProcess(path);
}

bool ModeWrites(const char* mode) {
    return std::strpbrk(mode, "wa+") != nullptr;
}

} // namespace

bool CanOpen(const std::string& path, const char* mode) {
    std::string resolved = ResolvePath(path);
    if (ModeWrites(mode) && IsReadOnlyForThisProcess(resolved))
        return false;
    // The open is a real one: "w" and "a" create a missing file, and "w" empties an existing one.
    // The temporary handle closes it at once.
    return OpenFileAsNamed(resolved, mode) != nullptr;
}

std::vector<std::string> ListFilesWithEnding(const std::string& directory,
                                             const std::string& ending) {
    std::vector<std::string> names;
    std::string resolved = ResolvePath(directory);
    std::unique_ptr<DIR, DirCloser> dir(opendir(resolved.empty() ? "." : resolved.c_str()));
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        // The length test keeps the pointer from starting before the name. For "LEVEL.DAT" and
        // ".dat" the comparison starts at 9 - 4 = 5, at ".DAT". An empty ending matches every
        // name.
        if (name.size() < ending.size() ||
            strcasecmp(name.c_str() + name.size() - ending.size(), ending.c_str()) != 0)
            continue;
        std::string full = resolved;
        if (!full.empty() && !IsSeparator(full.back()))
            full += '/';
        struct stat info {};
        // stat follows symbolic links, so a link to a regular file is listed and a dangling one is
        // not.
        if (stat((full + name).c_str(), &info) == 0 && S_ISREG(info.st_mode))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, uint64_t maxSize) {
    FileHandle file = OpenFile(path, "rb");
    if (!file)
        return std::nullopt;
    struct stat info {};
    // Asking the open descriptor ties the size to the file being read, even if the path is
    // replaced meanwhile. The limit is checked before any memory is taken.
    if (fstat(fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > maxSize)
        return std::nullopt;
    std::vector<uint8_t> data(static_cast<size_t>(info.st_size));
    // A file that shrank since fstat gives a short read and no result; an empty file gives an
    // empty vector, not a failure.
    if (!data.empty() && std::fread(data.data(), 1, data.size(), file.get()) != data.size())
        return std::nullopt;
    return data;
}

namespace {

// Repeats until everything is written, since one call may take only part: if 4096 of 10000 bytes
// go out, the next round offers the remaining 5904. With an offset it uses pwrite, which leaves
// the file position alone, so a later Append still continues at the end.
bool WriteAll(int fd, std::span<const uint8_t> data, std::optional<uint64_t> offset) {
    size_t written = 0;
    while (written < data.size()) {
        ssize_t n = offset ? pwrite(fd, data.data() + written, data.size() - written,
                                    static_cast<off_t>(*offset + written))
                           : write(fd, data.data() + written, data.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure too; otherwise a call that makes no progress would loop forever.
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

bool WriteFilePlainly(const std::string& path, std::span<const uint8_t> data) {
    FileHandle file = OpenFile(path, "wb");
    if (!file)
        return false;
    bool written =
        data.empty() || std::fwrite(data.data(), 1, data.size(), file.get()) == data.size();
    // fclose flushes the buffer, so a write error may show only here. It stands first so that it
    // runs even after a short fwrite, and release keeps the handle from closing the file twice.
    return std::fclose(file.release()) == 0 && written;
}

bool RenameFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool WriteFileAtomically(const std::string& path, std::span<const uint8_t> data) {
    AtomicFileWriter writer;
    return writer.Open(path) && writer.Append(data) && writer.Commit();
}

AtomicFileWriter::~AtomicFileWriter() {
    Abandon();
}

bool AtomicFileWriter::Open(const std::string& path) {
    Abandon();
    target_ = ResolvePath(path);
    // The temporary file lies beside the target because rename cannot cross file systems. mkstemp
    // replaces the six X characters in place, so temporary_ then holds the real name.
    temporary_ = target_ + ".tmpXXXXXX";
    fd_ = mkstemp(temporary_.data());
    ok_ = fd_ >= 0;
    return ok_;
}

bool AtomicFileWriter::Append(std::span<const uint8_t> data) {
    // Failure sticks: after one failed write, or without a successful Open, later writes are
    // skipped and Commit refuses to replace the target.
    ok_ = ok_ && WriteAll(fd_, data, std::nullopt);
    return ok_;
}

bool AtomicFileWriter::WriteAt(uint64_t offset, std::span<const uint8_t> data) {
    ok_ = ok_ && WriteAll(fd_, data, offset);
    return ok_;
}

bool AtomicFileWriter::Commit() {
    if (fd_ < 0)
        return false;
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat old {};
    mode_t mode = 0644;
    // mkstemp makes the file with mode 0600, so the mode has to be set explicitly. The mask drops
    // the file type: 0100644 becomes 0644.
    if (stat(target_.c_str(), &old) == 0)
        mode = old.st_mode & 07777;
    bool ok = ok_ && fchmod(fd_, mode) == 0;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    ok = ok && fsync(fd_) == 0;
    // close is the left operand so that it runs even after an earlier failure. Resetting fd_ then
    // keeps the destructor from closing it again or unlinking anything.
    ok = (close(fd_) == 0) && ok;
    fd_ = -1;
    ok = ok && rename(temporary_.c_str(), target_.c_str()) == 0;
    if (!ok)
        unlink(temporary_.c_str());
    temporary_.clear();
    ok_ = false;
    return ok;
}

void AtomicFileWriter::Abandon() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(temporary_.c_str());
    }
    fd_ = -1;
    temporary_.clear();
    ok_ = false;
}

std::optional<int64_t> GetLastWriteTime(const std::string& path) {
    struct stat info {};
    if (stat(ResolvePath(path).c_str(), &info) != 0)
        return std::nullopt;
    // 2 seconds and 5 nanoseconds give 2000000005.
    return int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec;
}

bool SetLastWriteTime(const std::string& path, int64_t nanoseconds) {
    timespec times[2];
    times[0].tv_sec = 0;
    // Leaves the access time as it is; only the second entry, the modification time, is set.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = nanoseconds / 1000000000;
    times[1].tv_nsec = nanoseconds % 1000000000;
    return utimensat(AT_FDCWD, ResolvePath(path).c_str(), times, 0) == 0;
}

bool PathExists(const std::string& path) {
    struct stat info {};
    return lstat(ResolvePath(path).c_str(), &info) == 0;
}

std::vector<std::string> DirectoryEntries(const std::string& directory) {
    std::vector<std::string> names;
    std::unique_ptr<DIR, DirCloser> dir(opendir(directory.c_str()));
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir.get())) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

int MakeDirectory(const std::string& path) {
    return mkdir(path.c_str(), 0755) == 0 ? 0 : errno;
}

void RemoveEmptyDirectory(const std::string& path) {
    rmdir(path.c_str());
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsDirectory(const std::string& path) {
    struct stat info {};
    return stat(ResolvePath(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<uint64_t> FileSize(const std::string& path) {
    struct stat info {};
    if (stat(ResolvePath(path).c_str(), &info) != 0)
        return std::nullopt;
    return static_cast<uint64_t>(info.st_size);
}

namespace {

// The resolved path made absolute and lexically normal, for comparing names of missing files.
std::string ComparablePath(const std::string& path) {
    std::filesystem::path resolved = ResolvePath(path);
    if (resolved.is_relative())
        resolved = std::filesystem::path(CurrentDirectory()) / resolved;
    // Works on the text alone, so the file need not exist: "maps/../a.dat" in "/games" becomes
    // "/games/a.dat".
    return resolved.lexically_normal().string();
}

} // namespace

bool SameFile(const std::string& a, const std::string& b) {
    // Without this, two empty paths would both turn into the current directory and compare equal.
    if (a.empty() || b.empty())
        return false;
    struct stat infoA {};
    struct stat infoB {};
    // An inode number is unique only within its device, so both must agree. If either file is
    // missing, the names decide.
    if (stat(ResolvePath(a).c_str(), &infoA) == 0 && stat(ResolvePath(b).c_str(), &infoB) == 0)
        return infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
    return ComparablePath(a) == ComparablePath(b);
}

} // namespace ardunel
