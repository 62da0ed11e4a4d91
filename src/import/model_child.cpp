#include "import/model_child.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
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

// Exit code of a child whose work threw (typically running out of its address space).
constexpr int kChildThrewExitCode = 120;
constexpr size_t kReadChunk = size_t{1} << 20;

// Virtual size of this process, the base on which the child's address-space limit is set.
// Sanitizer builds reserve terabytes of shadow memory, and a parent with a toolkit loaded may
// map a lot too, so a fixed limit would either fail at once or not limit anything.
uint64_t CurrentVirtualSize() {
    std::FILE* file = std::fopen("/proc/self/statm", "r");
    if (file == nullptr)
        return 0;
    unsigned long long pages = 0;
    int fields = std::fscanf(file, "%llu", &pages);
    std::fclose(file);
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
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,
                                       SIGTRAP, SIGSYS,  SIGXCPU, SIGXFSZ, SIGPIPE,
                                       SIGALRM, SIGINT,  SIGTERM, SIGUSR1, SIGUSR2};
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
        _exit(kChildThrewExitCode);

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
    int code = kChildThrewExitCode;
    try {
        PrepareChild(parent, readFd, addressSpace, limits);
        code = work(writeFd);
    } catch (...) {
        code = kChildThrewExitCode;
    }
    _exit(code);
}

int MillisecondsUntil(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
        return 0;
    return static_cast<int>(std::min<int64_t>(left.count(), 1 << 30));
}

// Reads the child's output until it closes it, the deadline passes or the output grows too large.
ChildOutcome ReadChildOutput(int fd, Clock::time_point deadline, size_t maxBytes,
                             std::vector<uint8_t>& output) {
    for (;;) {
        int wait = MillisecondsUntil(deadline);
        if (wait == 0)
            return ChildOutcome::TimedOut;
        struct pollfd entry {};
        entry.fd = fd;
        entry.events = POLLIN;
        int ready = poll(&entry, 1, wait);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return ChildOutcome::Crashed;
        if (ready == 0)
            return ChildOutcome::TimedOut;

        size_t used = output.size();
        output.resize(used + kReadChunk);
        ssize_t got = read(fd, output.data() + used, kReadChunk);
        output.resize(used + (got > 0 ? static_cast<size_t>(got) : 0));
        if (got == 0)
            return ChildOutcome::Finished;
        if (got < 0 && errno != EINTR && errno != EAGAIN)
            return ChildOutcome::Crashed;
        if (output.size() > maxBytes)
            return ChildOutcome::OutputTooLarge;
    }
}

void SleepBriefly() {
    struct timespec pause {};
    pause.tv_nsec = 200 * 1000;
    nanosleep(&pause, nullptr);
}

enum class Reaped { WithStatus, Unknown, KilledAtDeadline };

// Reaps the child. A child that closed its output but does not end by the deadline is killed.
// The status is unknown when the process ignores SIGCHLD, so that the system reaped the child.
Reaped ReapChild(pid_t child, bool killNow, Clock::time_point deadline, int& status) {
    if (killNow)
        kill(child, SIGKILL);
    bool killedLate = false;
    for (;;) {
        pid_t done = waitpid(child, &status, killNow ? 0 : WNOHANG);
        if (done == child)
            return killedLate ? Reaped::KilledAtDeadline : Reaped::WithStatus;
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0)
            return Reaped::Unknown;
        if (Clock::now() >= deadline) {
            kill(child, SIGKILL);
            killNow = killedLate = true;
            continue;
        }
        SleepBriefly();
    }
}

} // namespace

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

ChildResult RunInChildProcess(const std::function<int(int outputFd)>& work,
                              const ChildLimits& limits) {
    ChildResult result;
    uint64_t addressSpace = CurrentVirtualSize() + limits.extraAddressSpace;

    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return result;
    // A larger pipe saves most of the switches between the two processes for big models.
    fcntl(fds[0], F_SETPIPE_SZ, static_cast<int>(kReadChunk));

    pid_t parent = getpid();
    pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    if (child == 0)
        RunChild(parent, fds[0], fds[1], addressSpace, limits, work);

    close(fds[1]);
    auto deadline = Clock::now() + std::chrono::milliseconds(limits.wallMilliseconds);
    ChildOutcome reading = ReadChildOutput(fds[0], deadline, limits.maxOutputBytes, result.output);
    close(fds[0]);

    int status = 0;
    Reaped reaped = ReapChild(child, reading != ChildOutcome::Finished, deadline, status);
    if (reading != ChildOutcome::Finished) {
        result.outcome = reading;
        return result;
    }
    if (reaped == Reaped::KilledAtDeadline) {
        result.outcome = ChildOutcome::TimedOut;
        return result;
    }
    if (reaped == Reaped::Unknown) {
        result.outcome = ChildOutcome::Finished;
        return result;
    }
    if (WIFSIGNALED(status)) {
        result.outcome = ChildOutcome::Crashed;
        result.signal = WTERMSIG(status);
        return result;
    }
    result.outcome = ChildOutcome::Finished;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace ardunel
