#include "shell/signals/ProcessOne.h"

#include "util/Log.h"
#include "util/ResourceLimit.h"

#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace App {

namespace {

// The mask the launcher gave process 1, kept by HoldSignalsAsProcessOne.
// Plain zero-initialised data: it is set before any static object is made.
sigset_t s_Launched;
bool s_Held = false;

// As a shell reports it.
int ExitStatusOf(int waitStatus)
{
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

// Whether a signal the reaper took is for the game to have. One the
// kernel sent (SI_KERNEL) came from the terminal to its foreground process
// group, the game's too, which has it already; but a hang-up (and the
// SIGCONT after it) goes to the leader of the session alone.
bool IsToPassOn(siginfo_t const& info)
{
    if (info.si_code != SI_KERNEL) {
        return true;
    }
    return (info.si_signo == SIGHUP || info.si_signo == SIGCONT) && ::getsid(0) == ::getpid();
}

// Every signal stays blocked and is taken here, one at a time: as process
// 1, the reaper would be sent none that it has no handler for.
[[noreturn]] void Reap(pid_t game, sigset_t const& all)
{
    for (;;) {
        siginfo_t info{};
        int const signal = ::sigwaitinfo(&all, &info);
        if (signal == SIGCHLD) {
            int status = 0;
            for (pid_t ended = 0; (ended = ::waitpid(-1, &status, WNOHANG)) > 0;) {
                if (ended == game) {
                    ::_exit(ExitStatusOf(status));
                }
            }
        } else if (signal > 0 && IsToPassOn(info)) {
            ::kill(game, signal);
        }
    }
}

// In the reaper's fork: executes the program again, with the mask the
// launcher gave, and returns only where that fails (every signal held again,
// as the game then starts here). The program is named by the path it was
// found at while that is still the same file, so that the game's process
// bears the program's name, not "exe". Only calls that a signal handler may
// make: a library's thread in process 1 may have held a lock across the fork.
void StartAfresh(char* const* argv, sigset_t const& launched, sigset_t const& all)
{
    char const* program = "/proc/self/exe";
    char path[PATH_MAX];
    ssize_t const length = ::readlink(program, path, sizeof path - 1);
    struct stat named {};
    struct stat running {};
    if (length > 0) {
        path[length] = '\0';
        if (::stat(path, &named) == 0 && ::stat(program, &running) == 0 && named.st_dev == running.st_dev &&
            named.st_ino == running.st_ino) {
            program = path;
        }
    }
    ::sigprocmask(SIG_SETMASK, &launched, nullptr);
    ::execve(program, argv, environ);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
}

} // namespace

void HoldSignalsAsProcessOne()
{
    if (::getpid() != 1) {
        return;
    }
    sigset_t all;
    ::sigfillset(&all);
    s_Held = ::sigprocmask(SIG_SETMASK, &all, &s_Launched) == 0;
}

void LeaveProcessOneToAReaper(char* const* argv)
{
    if (::getpid() != 1) {
        return;
    }
    sigset_t all;
    sigset_t launched;
    ::sigfillset(&all);
    ::sigprocmask(SIG_SETMASK, &all, &launched);
    if (s_Held) {
        launched = s_Launched;
    }
    // Ignored (as a launcher may leave it), the system would reap the
    // reaper's children for it, the game among them.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, nullptr);
    pid_t const game = ::fork();
    if (game == 0) {
        StartAfresh(argv, launched, all);
        // The game, here: all its signals held until its handlers are in.
        return;
    }
    if (game > 0) {
        Reap(game, all);
    }
    int const error = errno;
    ::sigprocmask(SIG_SETMASK, &launched, nullptr);
    ZUtil::Log("The game is process 1 of its pid namespace, and cannot leave that to a reaper of orphans: no "
               "process can be made: " +
               ZUtil::WhyRefused(error) + "; the namespace's orphans stay as they end, until the game does.");
}

} // namespace App
