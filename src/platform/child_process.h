#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

namespace ardunel {

// Limits for work done in a child process on data a library cannot be trusted to survive.
struct ChildLimits {
    // Address space the child may take on top of what it inherits.
    uint64_t extraAddressSpace = uint64_t{1} << 30;
    // Processor time, then wall-clock time from the start, after which the child is killed.
    unsigned cpuSeconds = 10;
    unsigned wallMilliseconds = 15000;
    // Reading more than this many bytes of output gets the child killed.
    size_t maxOutputBytes = size_t{1} << 30;
};

enum class ChildOutcome {
    Finished,       // the child exited normally; see exitCode
    CouldNotStart,  // no pipe or no process
    Crashed,        // ended by a signal (a crash, or the processor-time limit)
    TimedOut,       // killed at the wall-clock limit
    OutputTooLarge, // killed for writing more than maxOutputBytes
    Abandoned,      // killed because the parent stopped reading before the end
};

// One piece of work in a forked child process, whose output the parent reads through a pipe.
//
// The child never returns into the caller's code: when `work` returns, its result becomes the
// child's exit code through _exit, so no destructors, atexit handlers or stdio buffers of the
// parent run twice. Signal handlers inherited from the parent are reset, core dumps are off,
// the standard output and error go to /dev/null, and the child dies with its parent.
//
// The parent stays safe whatever the child does: every read waits at most until the wall-clock
// deadline, at most maxOutputBytes are read, and the child is killed and reaped in every case,
// so no process is left behind.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    // Kills and reaps a child that Finish was not called for.
    ~ChildProcess();

    // Forks the child running `work`, which gets the file descriptor of its output.
    bool Start(const std::function<int(int outputFd)>& work, const ChildLimits& limits);

    // Reads exactly `out.size()` bytes of the child's output. False when the output ends
    // first, or on the deadline, the output limit or an error; every later read fails too.
    bool Read(std::span<uint8_t> out);

    // Reads the rest of the output, up to its end; false as for Read.
    bool ReadToEnd(std::vector<uint8_t>& out);

    // Waits for the child to end (killing it at the deadline, or at once when `abandon` is set
    // or a read failed) and tells how it ended.
    ChildOutcome Finish(bool abandon = false);

    // True once the child has closed its output.
    bool AtEnd() const { return atEnd_; }
    int ExitCode() const { return exitCode_; }
    int Signal() const { return signal_; }

private:
    bool WaitReadable();
    // One read of at most out.size() bytes: the count read, 0 at the end of the output, nothing
    // on a failure (which sticks).
    std::optional<size_t> ReadSome(std::span<uint8_t> out);

    pid_t pid_ = -1;
    int fd_ = -1;
    std::chrono::steady_clock::time_point deadline_{};
    size_t maxBytes_ = 0;
    size_t bytesRead_ = 0;
    ChildOutcome readFailure_ = ChildOutcome::Finished;
    bool readFailed_ = false;
    bool atEnd_ = false;
    int exitCode_ = -1;
    int signal_ = 0;
};

struct ChildResult {
    ChildOutcome outcome = ChildOutcome::CouldNotStart;
    int exitCode = -1; // for Finished; -1 when unknown
    int signal = 0;    // for Crashed, when a signal ended it
    std::vector<uint8_t> output;
};

// Runs `work` in a child process and collects all of its output.
ChildResult RunInChildProcess(const std::function<int(int outputFd)>& work,
                              const ChildLimits& limits);

// Writes all of `data` to `fd`, retrying after interruptions and short writes. For the child.
bool WriteAllToFd(int fd, std::span<const uint8_t> data);

} // namespace ardunel
