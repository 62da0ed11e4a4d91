#pragma once

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace ardunel::test {

// Runs `work` in a forked child process that an alarm ends after `seconds`, and tells whether it
// returned true in time. For inputs such as a FIFO, which could make a call wait forever: a
// regression then fails the test instead of hanging the suite. What the work finds out stays in
// the child; run it again in the test once it is known to finish.
inline bool FinishesWithin(unsigned seconds, const std::function<bool()>& work) {
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        alarm(seconds);
        std::_Exit(work() ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace ardunel::test
