#pragma once

#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace ardunel::test {

// How a forked child ended, and what it sent back before it did.
struct ChildReport {
    int status = 0; // as waitpid gives it
    std::string message;

    bool ExitedWith(int code) const;
    bool KilledBy(int signal) const;
};

// The exit code of a child that could not do what the test needs (no permission to mount or to
// change its identity): the test is skipped, not failed.
constexpr int kChildCannotRun = 77;

// An unprivileged user and group that no file of the tests belongs to.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

// Runs `body` in a forked child and waits for it. The body returns the child's exit code and may
// leave a message for the parent in `message`. The child leaves with _exit, so nothing of the
// test program (its output, its exit handlers) runs twice. No threads are started.
ChildReport RunInChild(const std::function<int(std::string& message)>& body);

// For a child: takes the identity of `uid` and `gid` with the supplementary `groups` for good.
// False when the process may not (it is not the super-user).
bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups = {});

} // namespace ardunel::test
