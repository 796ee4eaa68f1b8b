#include "shell/signals/ProcessOne.h"

#include <signal.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

namespace App {

namespace {

// What the launcher gave process 1, kept by HoldSignalsAsProcessOne and
// LeaveProcessOneToAReaper for the game. Plain zero-initialised data: it is
// set before any static object is made.
sigset_t s_Launched;
struct sigaction s_LaunchedChildAction;
bool s_Held = false;

// Those the game quits on, which it takes once its handler is in.
constexpr int QuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

bool IsQuitSignal(long signal)
{
    for (int const quit : QuitSignals) {
        if (signal == quit) {
            return true;
        }
    }
    return false;
}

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
    return (info.si_signo == SIGHUP || info.si_signo == SIGCONT) &&
           ::syscall(SYS_getsid, 0) == ::syscall(SYS_getpid);
}

// Every signal stays blocked and is taken here, one at a time: as process
// 1, the reaper would be sent none that it has no handler for. System
// calls alone: nothing of a library's runs here, and no lock of one is
// taken. A quit signal is followed by SIGCONT, so that a game stopped
// (SIGTSTP) wakes to take it.
[[noreturn]] void Reap(pid_t game)
{
    // The kernel's set of signals, all of them (it leaves out SIGKILL and
    // SIGSTOP itself).
    std::uint64_t const every = ~std::uint64_t{0};
    for (;;) {
        siginfo_t info{};
        long const signal = ::syscall(SYS_rt_sigtimedwait, &every, &info, nullptr, sizeof every);
        if (signal == SIGCHLD) {
            int status = 0;
            for (long ended = 0; (ended = ::syscall(SYS_wait4, -1, &status, WNOHANG, nullptr)) > 0;) {
                if (ended == game) {
                    ::syscall(SYS_exit_group, ExitStatusOf(status));
                }
            }
        } else if (signal > 0 && IsToPassOn(info)) {
            ::syscall(SYS_kill, game, signal);
            if (IsQuitSignal(signal)) {
                ::syscall(SYS_kill, game, SIGCONT);
            }
        }
    }
}

// What the game starts with: the launcher's SIGCHLD action and mask, with
// the quit signals held still, until the game's handler is in to take one
// that came.
void StartTheGame()
{
    ::sigaction(SIGCHLD, &s_LaunchedChildAction, nullptr);
    sigset_t mask = s_Launched;
    for (int const signal : QuitSignals) {
        ::sigaddset(&mask, signal);
    }
    ::sigprocmask(SIG_SETMASK, &mask, nullptr);
}

// One line on standard output, written by write(2) alone: nothing is
// allocated where no process could be made.
void SayNoReaper(int error)
{
    char const* const why = ::strerrordesc_np(error);
    char line[512];
    std::size_t length = 0;
    for (char const* part : {"The game is process 1 of its pid namespace, and cannot leave that to a reaper of "
                             "orphans: no process can be made: the system refuses it (",
                             why != nullptr ? why : "an unknown error",
                             "); the namespace's orphans stay as they end, until the game does.\n"}) {
        for (; *part != '\0' && length < sizeof line - 1; ++part) {
            line[length++] = *part;
        }
    }
    line[length - 1] = '\n';
    [[maybe_unused]] ssize_t const written = ::write(STDOUT_FILENO, line, length);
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

void LeaveProcessOneToAReaper()
{
    if (!s_Held) {
        return;
    }
    // Ignored (as a launcher may leave it), the kernel would reap the
    // reaper's children for it, the game among them, and the run would
    // never end. Put back to the launcher's in the game.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    ::sigaction(SIGCHLD, &standard, &s_LaunchedChildAction);
    // No atfork handler runs, and no lock is taken: the process is whole
    // on both sides whatever held one.
    pid_t const game = ::_Fork();
    if (game > 0) {
        Reap(game);
    }
    int const error = errno;
    StartTheGame();
    if (game < 0) {
        SayNoReaper(error);
    }
}

} // namespace App
