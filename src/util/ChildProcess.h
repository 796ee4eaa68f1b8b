#pragma once

#include <signal.h>
#include <sys/types.h>

#include <mutex>
#include <optional>

// The child processes the game starts and waits for itself. Each is taken
// in hand (ChildStart::Adopt) as it starts, through a pidfd where the
// system gives one, so that it is waited for and signalled as that process
// and no other, and noted as the game's own, so that the reaper of orphans
// (OrphanReaper.h) never takes its status.
namespace ZUtil {

// How a child ended.
struct ChildEnd {
    enum class Kind {
        Exited,
        Signalled,
        // Its status was taken by another: the system's, where SIGCHLD was
        // ignored, or a library's wait for any child.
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
    // Forgets it, reaped or not: one left unreaped becomes an orphan's
    // (which the reaper of orphans takes, where the game runs one).
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(ChildProcess const&) = delete;
    ChildProcess& operator=(ChildProcess const&) = delete;

    // Its number until it is reaped (or given up); -1 then, and for none.
    pid_t Pid() const { return m_Pid; }
    // A pidfd of it, -1 where the system gave none; then PidfdError says why.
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
    friend class ChildStart;
    ChildProcess(pid_t pid, int pidfd, int pidfdError) : m_Pid(pid), m_Pidfd(pidfd), m_PidfdError(pidfdError) {}
    // waitid on it, by pidfd where the kernel can, else by number.
    int WaitId(siginfo_t& info, int options) const;
    bool IsReaped() const;
    void Forget();

    pid_t m_Pid = -1;
    int m_Pidfd = -1;
    int m_PidfdError = 0;
};

// Held across the start of a child and its adoption (one at a time in the
// game): a child cannot be reaped as an orphan before it is the game's own.
class ChildStart {
public:
    ChildStart();
    ChildStart(ChildStart const&) = delete;
    ChildStart& operator=(ChildStart const&) = delete;

    // The child just started (fork, posix_spawn) as the game's own: a pidfd
    // is opened before anyone but the game can reap it (SIGCHLD at its
    // default, the reaper of orphans held off by this lock).
    ChildProcess Adopt(pid_t pid);

private:
    std::unique_lock<std::recursive_mutex> m_Lock;
};

} // namespace ZUtil
