#include "shell/signals/ProcessOne.h"

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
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
// group, which the reaper shares with the game only where it leads it (see
// PartFromTheGame): the game has it already. But a hang-up (and the
// SIGCONT after it) goes to the leader of the session alone.
bool IsToPassOn(siginfo_t const& info)
{
    if (info.si_code != SI_KERNEL) {
        return true;
    }
    return (info.si_signo == SIGHUP || info.si_signo == SIGCONT) &&
           ::syscall(SYS_getsid, 0) == ::syscall(SYS_getpid);
}

// The kernel's set of signals, all of them (it leaves out SIGKILL and
// SIGSTOP itself), and one of them as a bit of it.
std::uint64_t const Every = ~std::uint64_t{0};

std::uint64_t Bit(long signal) { return std::uint64_t{1} << (signal - 1); }

// The next signal that came, as rt_sigtimedwait takes it: waiting for one,
// or, with `now`, none where none is pending.
long Take(siginfo_t& info, bool now)
{
    timespec const none{};
    return ::syscall(SYS_rt_sigtimedwait, &Every, &info, now ? &none : nullptr, sizeof Every);
}

// Reaps whatever ended, and ends as the game does once it has.
void ReapTheEnded(pid_t game)
{
    int status = 0;
    for (long ended = 0; (ended = ::syscall(SYS_wait4, -1, &status, WNOHANG, nullptr)) > 0;) {
        if (ended == game) {
            ::syscall(SYS_exit_group, ExitStatusOf(status));
        }
    }
}

// Whether the process group is the foreground one of this process's
// terminal, whose keys it then takes.
bool IsATerminalsForeground(long group)
{
    long const terminal = ::syscall(SYS_openat, AT_FDCWD, "/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    for (long const fd : {long{STDIN_FILENO}, long{STDOUT_FILENO}, long{STDERR_FILENO}, terminal}) {
        pid_t foreground = 0;
        if (fd >= 0 && ::syscall(SYS_ioctl, fd, TIOCGPGRP, &foreground) == 0 && foreground == group) {
            ::syscall(SYS_close, terminal);
            return true;
        }
    }
    if (terminal >= 0) {
        ::syscall(SYS_close, terminal);
    }
    return false;
}

// A signal sent to a process group reaches each of its members from the
// kernel, and as process 1 would pass its own on, the game, in process 1's
// group, would have it twice. So the two part: process 1 leaves the group
// to the game (as a launcher, `timeout` or a shell's job, starts it), so
// that the terminal's keys and the job's stop and continue reach the game
// as they would any program. It leaves for a session of its own, so that
// the group stays orphaned or not as it was (a parent in another group of
// the same session would keep it from being orphaned, and a stop signal
// from a terminal with no shell to continue the job would then stop it).
// Where process 1 leads its group (a session a container's runtime made),
// which it cannot leave, the game leaves it, unless it is a terminal's
// foreground group, where its keys must reach the game (the kernel's own
// signals, from the terminal, are then not passed on: see IsToPassOn).
void PartFromTheGame(pid_t game)
{
    long const group = ::syscall(SYS_getpgid, 0);
    if (group != ::syscall(SYS_getpid)) {
        ::syscall(SYS_setsid);
    } else if (!IsATerminalsForeground(group)) {
        ::syscall(SYS_setpgid, game, game);
    }
}

// Every signal stays blocked and is taken here, one at a time: as process
// 1, the reaper would be sent none that it has no handler for. System
// calls alone: nothing of a library's runs here, and no lock of one is
// taken. A quit signal is followed by SIGCONT, so that a game stopped
// (SIGTSTP) wakes to take it.
// Those that came before the two parted are the game's to take once: it
// holds them all until it is told which came here (`told`), and gives
// itself those it has not had. Where it cannot be told (no pipe), they are
// passed on as any.
[[noreturn]] void Reap(pid_t game, int told)
{
    PartFromTheGame(game);
    siginfo_t info{};
    if (told >= 0) {
        std::uint64_t came = 0;
        for (long signal = 0; (signal = Take(info, true)) > 0;) {
            if (signal == SIGCHLD) {
                ReapTheEnded(game);
            } else {
                came |= Bit(signal);
            }
        }
        [[maybe_unused]] long const written = ::syscall(SYS_write, told, &came, sizeof came);
        ::syscall(SYS_close, told);
    }
    for (;;) {
        info = {};
        long const signal = Take(info, false);
        if (signal == SIGCHLD) {
            ReapTheEnded(game);
        } else if (signal > 0 && IsToPassOn(info)) {
            ::syscall(SYS_kill, game, signal);
            if (IsQuitSignal(signal)) {
                ::syscall(SYS_kill, game, SIGCONT);
            }
        }
    }
}

// In the game, before it unblocks a signal: those process 1 was sent
// before the two parted, which it does not pass on, that the game has not
// had from the kernel too (sent to process 1 alone), it gives itself.
void TakeWhatCameToProcessOne(int told)
{
    std::uint64_t came = 0;
    if (::read(told, &came, sizeof came) != static_cast<ssize_t>(sizeof came)) {
        return;
    }
    std::uint64_t had = 0;
    ::syscall(SYS_rt_sigpending, &had, sizeof had);
    pid_t const self = ::getpid();
    for (int signal = 1; signal <= 64; ++signal) {
        if ((came & ~had & Bit(signal)) != 0) {
            ::syscall(SYS_tgkill, self, self, signal);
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
    // Process 1 tells the game, through the pipe, which signals came to it
    // before the two parted. Without one (no descriptor left), it passes
    // them on, and one sent to both groups as they part may come twice.
    int told[2] = {-1, -1};
    bool const telling = ::pipe2(told, O_CLOEXEC) == 0;
    // No atfork handler runs, and no lock is taken: the process is whole
    // on both sides whatever held one.
    pid_t const game = ::_Fork();
    if (game > 0) {
        if (telling) {
            ::close(told[0]);
        }
        Reap(game, told[1]);
    }
    int const error = errno;
    if (telling) {
        ::close(told[1]);
        if (game == 0) {
            TakeWhatCameToProcessOne(told[0]);
        }
        ::close(told[0]);
    }
    StartTheGame();
    if (game < 0) {
        SayNoReaper(error);
    }
}

} // namespace App
