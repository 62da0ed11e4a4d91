#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace ardunel {

// Limits for work done in a child process on data we cannot trust the library to survive.
struct ChildLimits {
    // Address space the child may take on top of what it inherits.
    uint64_t extraAddressSpace = uint64_t{1} << 30;
    // Processor time, then wall-clock time, after which the child is killed.
    unsigned cpuSeconds = 10;
    unsigned wallMilliseconds = 15000;
    // Output beyond this many bytes gets the child killed.
    size_t maxOutputBytes = size_t{1} << 30;
};

enum class ChildOutcome {
    Finished,       // the child closed its output and exited normally; see exitCode
    CouldNotStart,  // no pipe or no process
    Crashed,        // ended by a signal or a sanitizer report
    TimedOut,       // killed at the wall-clock limit
    OutputTooLarge, // killed for writing more than maxOutputBytes
};

struct ChildResult {
    ChildOutcome outcome = ChildOutcome::CouldNotStart;
    int exitCode = -1;   // for Finished
    int signal = 0;      // for Crashed, when a signal ended it
    std::vector<uint8_t> output;
};

// Runs `work` in a forked child process under `limits` and collects what it writes to the file
// descriptor it is given. The child never returns into the caller's code: when `work` returns,
// its result becomes the child's exit code through _exit, so no destructors, atexit handlers or
// stdio buffers of the parent run twice. The child's standard output and error are discarded.
//
// The parent stays safe whatever the child does: it reads at most maxOutputBytes, waits at most
// wallMilliseconds, and kills and reaps the child in every case, so no process is left behind.
// A child that writes its whole output and then misbehaves is still reported by its outcome;
// callers that need a complete message must check the message itself.
ChildResult RunInChildProcess(const std::function<int(int outputFd)>& work,
                              const ChildLimits& limits);

// Writes all of `data` to `fd`, retrying after interruptions and short writes. For the child.
bool WriteAllToFd(int fd, std::span<const uint8_t> data);

} // namespace ardunel
