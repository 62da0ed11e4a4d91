#include "platform/child_process.h"

#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Present only when a sanitizer runtime is linked in (sanitizer and fuzzing builds).
extern "C" void __sanitizer_set_death_callback(void (*callback)(void)) __attribute__((weak));

namespace ardunel {

namespace {

using Clock = std::chrono::steady_clock;

// Exit code of a child whose work threw (typically running out of its address space) or that
// lost its parent before it began.
constexpr int kChildFailedExitCode = 120;
constexpr size_t kPipeBytes = size_t{1} << 20;
constexpr size_t kReadChunk = size_t{256} << 10;

// Virtual size of this process, the base on which the child's address-space limit is set.
// Sanitizer builds reserve terabytes of shadow memory, and a parent with a toolkit loaded may
// map a lot too, so a fixed limit would either fail at once or not limit anything.
uint64_t CurrentVirtualSize() {
    FileHandle file = OpenFileAsNamed("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long long pages = 0;
    int fields = std::fscanf(file.get(), "%llu", &pages);
    long pageSize = sysconf(_SC_PAGESIZE);
    if (fields != 1 || pageSize <= 0)
        return 0;
    return pages * static_cast<uint64_t>(pageSize);
}

void SetLimit(int resource, rlim_t soft, rlim_t hard) {
    struct rlimit current {};
    if (getrlimit(resource, &current) == 0 && current.rlim_max != RLIM_INFINITY) {
        hard = std::min(hard, current.rlim_max);
        soft = std::min(soft, hard);
    }
    struct rlimit wanted {};
    wanted.rlim_cur = soft;
    wanted.rlim_max = hard;
    setrlimit(resource, &wanted);
}

// Puts the freshly forked child into a state where whatever the work does stays inside it.
void PrepareChild(pid_t parent, int readFd, uint64_t addressSpace, const ChildLimits& limits) {
    close(readFd);

    // Handlers inherited from the parent (a fuzzer's crash reporter, a toolkit's handlers)
    // must not run here: a crash of the child is an expected outcome that the parent reports.
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE,  SIGILL,  SIGABRT,
                                       SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ, SIGPIPE,
                                       SIGALRM, SIGINT, SIGTERM, SIGUSR1, SIGUSR2};
    for (int signal : kSignals) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (__sanitizer_set_death_callback != nullptr)
        __sanitizer_set_death_callback(nullptr);

    // No core dumps of crashed children, and no child outliving its parent.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL, 0, 0, 0);
    if (getppid() != parent)
        _exit(kChildFailedExitCode);

    // Libraries may print; the parent's standard output can be the message log.
    int devNull = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull >= 0) {
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        close(devNull);
    }

    SetLimit(RLIMIT_AS, addressSpace, addressSpace);
    SetLimit(RLIMIT_CPU, limits.cpuSeconds, limits.cpuSeconds + 1);
    SetLimit(RLIMIT_CORE, 0, 0);
}

[[noreturn]] void RunChild(pid_t parent, int readFd, int writeFd, uint64_t addressSpace,
                           const ChildLimits& limits,
                           const std::function<int(int outputFd)>& work) {
    int code = kChildFailedExitCode;
    try {
        PrepareChild(parent, readFd, addressSpace, limits);
        code = work(writeFd);
    } catch (...) {
        code = kChildFailedExitCode;
    }
    _exit(code);
}

int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
}

void SleepBriefly() {
    struct timespec pause {};
    pause.tv_nsec = 100 * 1000;
    nanosleep(&pause, nullptr);
}

} // namespace

ChildProcess::~ChildProcess() {
    if (pid_ > 0)
        Finish(true);
}

bool ChildProcess::Start(const std::function<int(int outputFd)>& work, const ChildLimits& limits) {
    if (pid_ > 0)
        return false;
    uint64_t addressSpace = CurrentVirtualSize() + limits.extraAddressSpace;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // A larger pipe saves most of the switches between the two processes for big outputs.
    fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(kPipeBytes));

    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0)
        RunChild(parent, fds[0], fds[1], addressSpace, limits, work);

    close(fds[1]);
    pid_ = child;
    fd_ = fds[0];
    deadline_ = Clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
    maxBytes_ = limits.maxOutputBytes;
    bytesRead_ = 0;
    readFailed_ = atEnd_ = false;
    exitCode_ = -1;
    signal_ = 0;
    return true;
}

bool ChildProcess::WaitReadable() {
    for (;;) {
        int wait = MillisecondsUntil(deadline_);
        if (wait == 0) {
            readFailure_ = ChildOutcome::TimedOut;
            return false;
        }
        struct pollfd entry {};
        entry.fd = fd_;
        entry.events = POLLIN;
        int ready = poll(&entry, 1, wait);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR) {
            readFailure_ = ChildOutcome::Crashed;
            return false;
        }
    }
}

std::optional<size_t> ChildProcess::ReadSome(std::span<uint8_t> out) {
    for (;;) {
        if (fd_ < 0 || readFailed_ || !WaitReadable()) {
            readFailed_ = true;
            return std::nullopt;
        }
        ssize_t got = read(fd_, out.data(), out.size());
        if (got == 0) {
            atEnd_ = true;
            return 0;
        }
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            readFailure_ = ChildOutcome::Crashed;
            readFailed_ = true;
            return std::nullopt;
        }
        bytesRead_ += static_cast<size_t>(got);
        if (bytesRead_ > maxBytes_) {
            readFailure_ = ChildOutcome::OutputTooLarge;
            readFailed_ = true;
            return std::nullopt;
        }
        return static_cast<size_t>(got);
    }
}

bool ChildProcess::Read(std::span<uint8_t> out) {
    while (!out.empty()) {
        if (atEnd_)
            return false;
        std::optional<size_t> got = ReadSome(out);
        if (!got || *got == 0)
            return false;
        out = out.subspan(*got);
    }
    return true;
}

bool ChildProcess::ReadToEnd(std::vector<uint8_t>& out) {
    while (!atEnd_) {
        size_t used = out.size();
        out.resize(used + kReadChunk);
        std::optional<size_t> got = ReadSome(std::span<uint8_t>(out.data() + used, kReadChunk));
        out.resize(used + got.value_or(0));
        if (!got)
            return false;
    }
    return true;
}

ChildOutcome ChildProcess::Finish(bool abandon) {
    if (pid_ <= 0)
        return ChildOutcome::CouldNotStart;
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    bool killNow = abandon || readFailed_;
    if (killNow)
        kill(pid_, SIGKILL);
    bool killedLate = false;
    int status = 0;
    bool known = false;
    for (;;) {
        pid_t done = waitpid(pid_, &status, killNow ? 0 : WNOHANG);
        if (done == pid_) {
            known = true;
            break;
        }
        if (done < 0 && errno == EINTR)
            continue;
        // The process ignores SIGCHLD, so the system reaped the child itself.
        if (done < 0)
            break;
        if (Clock::now() >= deadline_) {
            kill(pid_, SIGKILL);
            killNow = killedLate = true;
            continue;
        }
        SleepBriefly();
    }
    pid_ = -1;

    if (readFailed_)
        return readFailure_;
    if (abandon)
        return ChildOutcome::Abandoned;
    if (killedLate)
        return ChildOutcome::TimedOut;
    if (!known)
        return ChildOutcome::Finished;
    if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
        return ChildOutcome::Crashed;
    }
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ChildOutcome::Finished;
}

ChildResult RunInChildProcess(const std::function<int(int outputFd)>& work,
                              const ChildLimits& limits) {
    ChildResult result;
    ChildProcess child;
    if (!child.Start(work, limits))
        return result;
    child.ReadToEnd(result.output);
    result.outcome = child.Finish();
    result.exitCode = child.ExitCode();
    result.signal = child.Signal();
    return result;
}

bool WriteAllToFd(int fd, std::span<const uint8_t> data) {
    while (!data.empty()) {
        ssize_t written = write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data = data.subspan(static_cast<size_t>(written));
    }
    return true;
}

} // namespace ardunel
