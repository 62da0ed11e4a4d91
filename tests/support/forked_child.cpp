/*
 * Runs a test body in a forked process and brings back its wait status and a text message through
 * a pipe. The message is sent only after the body returns, so a child killed inside the body
 * reports an empty one.
 */
#include "support/forked_child.h"

#include <cerrno>
#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ardunel::test {

bool ChildReport::ExitedWith(int code) const {
    return WIFEXITED(status) && WEXITSTATUS(status) == code;
}

bool ChildReport::KilledBy(int signal) const {
    return WIFSIGNALED(status) && WTERMSIG(status) == signal;
}

namespace {

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // A pipe may take only part of the text at once, so the loop carries on from what was
        // accepted.
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0)
            return;
        done += static_cast<size_t>(n);
    }
}

std::string ReadAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

} // namespace

ChildReport RunInChild(const std::function<int(std::string& message)>& body) {
    ChildReport report;
    int channel[2];
    if (pipe(channel) != 0) {
        report.status = -1;
        report.message = "no pipe";
        return report;
    }
    // Text still buffered here would be copied into the child and could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        std::string message;
        int code = body(message);
        WriteAll(channel[1], message);
        _exit(code);
    }
    // While the parent holds this end open, ReadAll would never see the end of the stream.
    close(channel[1]);
    if (pid < 0) {
        close(channel[0]);
        report.status = -1;
        report.message = "no fork";
        return report;
    }
    // Reading comes before waiting: a child whose message overfills the pipe blocks until somebody
    // reads it.
    report.message = ReadAll(channel[0]);
    close(channel[0]);
    while (waitpid(pid, &report.status, 0) < 0 && errno == EINTR) {
    }
    return report;
}

bool BecomeUser(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    // The user id goes last, because giving up the super-user also gives up the right to change
    // groups.
    return setgroups(groups.size(), groups.data()) == 0 && setgid(gid) == 0 && setuid(uid) == 0;
}

} // namespace ardunel::test
