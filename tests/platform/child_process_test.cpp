/*
 * Checks that work run in a child process is bounded in memory, processor time, wall time and
 * output, and that the parent gets a result however the child ends. The work is a function given a
 * descriptor: what it writes there becomes the output, and what it returns becomes the exit code.
 * All tests but the last use RunInChildProcess; the last one goes through Start, Read and Finish
 * itself. They start from ShortLimits, and some change a limit to decide which one is reached
 * first.
 */
#include "platform/child_process.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <new>
#include <unistd.h>
#include <vector>

namespace ardunel::test {
namespace {

// A C++ compiler may assume that a loop without visible effects ends; the atomic operation rules
// that out.
[[noreturn]] void Spin() {
    std::atomic<int> turns{0};
    for (;;)
        turns.fetch_add(1, std::memory_order_relaxed);
}

ChildLimits ShortLimits() {
    ChildLimits limits;
    limits.extraAddressSpace = uint64_t{256} << 20;
    // Far above the 400 ms of wall time, so a spinning child is stopped by the clock unless a test
    // changes these two.
    limits.cpuSeconds = 5;
    limits.wallMilliseconds = 400;
    limits.maxOutputBytes = size_t{8} << 20;
    return limits;
}

TEST(ChildProcess, CollectsOutputLargerThanThePipeAndTheExitCode) {
    // 3 MiB is more than a pipe holds, so the parent has to read while the child is still writing,
    // or both would wait for each other.
    std::vector<uint8_t> sent(size_t{3} << 20);
    // i * 7 alone repeats every 256 bytes; adding i / 251 shifts the pattern, so a lost or swapped
    // block shows. Byte 0 is 0, while byte 256 is 1792 + 1, which is 1 modulo 256.
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<uint8_t>(i * 7 + i / 251);
    ChildResult result = RunInChildProcess(
        [&sent](int fd) { return WriteAllToFd(fd, sent) ? 3 : 1; }, ShortLimits());
    EXPECT_EQ(result.outcome, ChildOutcome::Finished);
    EXPECT_EQ(result.exitCode, 3);
    EXPECT_TRUE(result.output == sent);
}

// Each way a child can go wrong ends in a result; the parent neither hangs nor dies.
struct Misbehaviour {
    const char* name;
    std::function<int(int)> work;
    ChildOutcome expected;
    unsigned wallMilliseconds = 400;
};

TEST(ChildProcess, EveryMisbehaviourEndsTheChildAndIsTold) {
    const Misbehaviour cases[] = {
        {"segmentation fault", [](int) { return raise(SIGSEGV); }, ChildOutcome::Crashed},
        {"abort", [](int) -> int { std::abort(); }, ChildOutcome::Crashed},
        {"endless loop", [](int) -> int { Spin(); }, ChildOutcome::TimedOut},
        {"endless output",
         [](int fd) {
             // Blocks of 64 KiB reach the 8 MiB limit after 128 writes. This case is given 10
             // seconds, so that the size ends it and not the clock.
             std::vector<uint8_t> block(1 << 16, 0x55);
             while (WriteAllToFd(fd, block)) {
             }
             return 0;
         },
         ChildOutcome::OutputTooLarge, 10000},
        {"closes its output and lingers",
         [](int fd) {
             // The parent sees the end of the output while the child lives on, so the time limit
             // must still hold after the last byte.
             close(fd);
             pause();
             return 0;
         },
         ChildOutcome::TimedOut},
    };
    for (const Misbehaviour& misbehaviour : cases) {
        SCOPED_TRACE(misbehaviour.name);
        ChildLimits limits = ShortLimits();
        limits.wallMilliseconds = misbehaviour.wallMilliseconds;
        ChildResult result = RunInChildProcess(misbehaviour.work, limits);
        EXPECT_EQ(result.outcome, misbehaviour.expected);
    }
}

TEST(ChildProcess, ProcessorTimeIsLimitedEvenWithTimeOnTheClock) {
    ChildLimits limits = ShortLimits();
    // The reverse of ShortLimits: one second of processor time runs out long before the 20 seconds
    // on the clock.
    limits.cpuSeconds = 1;
    limits.wallMilliseconds = 20000;
    ChildResult result = RunInChildProcess([](int) -> int { Spin(); }, limits);
    EXPECT_EQ(result.outcome, ChildOutcome::Crashed);
    // The system sends SIGXCPU at the soft limit and SIGKILL at the hard one.
    EXPECT_TRUE(result.signal == SIGXCPU || result.signal == SIGKILL) << result.signal;
}

TEST(ChildProcess, MemoryIsLimited) {
    ChildLimits limits = ShortLimits();
    limits.extraAddressSpace = uint64_t{64} << 20;
    ChildResult result = RunInChildProcess(
        [](int) {
            // Far more than the limit allows; touching it makes sure nothing is lazily granted.
            size_t size = size_t{1} << 30;
            auto* block = static_cast<char*>(std::malloc(size));
            if (block == nullptr)
                return 7;
            std::memset(block, 1, size);
            return 0;
        },
        limits);
    // The allocation fails (code 7), or a sanitizer's allocator ends the child instead.
    EXPECT_FALSE(result.outcome == ChildOutcome::Finished && result.exitCode == 0);
}

TEST(ChildProcess, ThrowingWorkEndsTheChildWithAFailureCode) {
    // An exception that escaped would end in std::terminate and count as a crash; the child is
    // expected to exit normally with a nonzero code instead.
    ChildResult result =
        RunInChildProcess([](int) -> int { throw std::bad_alloc(); }, ShortLimits());
    EXPECT_EQ(result.outcome, ChildOutcome::Finished);
    EXPECT_NE(result.exitCode, 0);
}

TEST(ChildProcess, TheChildsStandardOutputDoesNotReachTheParents) {
    // The parent's standard output may be the message log; a library printing in the child
    // must not write into it.
    int capture[2];
    ASSERT_EQ(pipe(capture), 0);
    int savedStdout = dup(STDOUT_FILENO);
    dup2(capture[1], STDOUT_FILENO);
    ChildResult result = RunInChildProcess(
        [](int) {
            // Output is tried both through the C library's buffer and straight to the descriptor,
            // as either could reach the parent.
            std::printf("noise from a library\n");
            std::fflush(stdout);
            return write(STDOUT_FILENO, "more\n", 5) == 5 ? 0 : 1;
        },
        ShortLimits());
    // Both copies of the pipe's write end have to be closed before the read below. Only then does
    // reading the empty pipe return 0 instead of waiting for more.
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    close(capture[1]);
    char buffer[64];
    ssize_t got = read(capture[0], buffer, sizeof buffer);
    close(capture[0]);
    EXPECT_EQ(result.outcome, ChildOutcome::Finished);
    EXPECT_EQ(got, 0);
}

TEST(ChildProcess, AbandoningAReadStopsTheChild) {
    ChildProcess child;
    ASSERT_TRUE(child.Start(
        [](int fd) {
            std::vector<uint8_t> block(1 << 16, 1);
            // The child never stops writing by itself, so it is still busy when the parent gives
            // up after 16 bytes.
            while (WriteAllToFd(fd, block)) {
            }
            return 0;
        },
        ShortLimits()));
    uint8_t first[16];
    ASSERT_TRUE(child.Read(first));
    EXPECT_EQ(child.Finish(true), ChildOutcome::Abandoned);
}

} // namespace
} // namespace ardunel::test
