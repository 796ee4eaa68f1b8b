/*
 * Runs a function in a forked child and carries its string back through a pipe. The parent reads
 * until the write end is closed and only then waits, since a child with more output than the pipe
 * holds would otherwise never finish.
 */
#include "support/InAChild.h"

#include <sys/wait.h>
#include <unistd.h>

namespace TestSupport {

std::string InAChild(std::function<std::string()> const& fn)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        return "no pipe";
    }
    pid_t const child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string const out = fn();
        // A short write becomes status 1, so the parent reports that instead of part of the text.
        bool const written = ::write(pipeEnds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        out.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeEnds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child) {
        return "no child";
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return WEXITSTATUS(status) == 0 ? out : "exit status " + std::to_string(WEXITSTATUS(status));
}

} // namespace TestSupport
