#pragma once

#include <signal.h>
#include <sys/types.h>

#include <optional>

// The child processes the game starts (ChildLaunch.h) and waits for itself.
// SIGCHLD is at its default in the game and the game is never process 1 of
// its pid namespace (a reaper stands there for it), yet a library may still
// reap a child of the game's (a wait for any child), and the system may give
// its number to a new process at once. So a child is waited for and
// signalled through its pidfd, which names that process and no other; only
// where the system gave none, by its number.
namespace ZUtil {

// How a child ended.
struct ChildEnd {
    enum class Kind {
        Exited,
        Signalled,
        // Its status was taken by another: a library's wait for any child.
        Unknown,
    };
    Kind kind = Kind::Unknown;
    int code = 0; // the exit status, or the signal that ended it

    bool ExitedWith(int status) const { return kind == Kind::Exited && code == status; }
};

// A child of the game's: the process and, where the system gives one, a
// pidfd of it. Move-only; one thread at a time.
class ChildProcess {
public:
    ChildProcess() = default;
    // The child just started as the game's own (ChildLaunch.h), with a pidfd
    // of it opened now: close-on-exec, as every pidfd is, so no program the
    // game starts holds it.
    explicit ChildProcess(pid_t pid);
    // Forgets it, reaped or not: one left unreaped stays a zombie until the
    // game ends.
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // Its number until it is reaped (or given up); -1 then, and for none.
    pid_t Pid() const { return m_Pid; }
    // A pidfd of it, -1 where the system gave none; then PidfdError says why.
    // It names the process in /proc wherever /proc is mounted from.
    int Pidfd() const { return m_Pidfd; }
    int PidfdError() const { return m_PidfdError; }

    // Whether it has ended, leaving it unreaped; true for none.
    bool HasEnded() const;
    // How it ended, reaping it, once it has; nothing while it runs.
    std::optional<ChildEnd> Reap();
    // Waits until it ends, and reaps it.
    ChildEnd WaitForEnd();
    // Sends it the signal: through its pidfd, which no other process can
    // answer to; by its number where there is none, while it is not reaped.
    void Signal(int signal) const;
    // Sends the signal to the process group it leads, only while it is not
    // reaped: until then no other group can have its number.
    void SignalGroup(int signal) const;

private:
    // waitid through its pidfd (its number where it has none), again where a
    // signal interrupts it. Fails once it is reaped, by whomever.
    int WaitId(siginfo_t& info, int options) const;
    bool IsReaped() const;
    void Forget();

    pid_t m_Pid = -1;
    int m_Pidfd = -1;
    int m_PidfdError = 0;
};

} // namespace ZUtil
