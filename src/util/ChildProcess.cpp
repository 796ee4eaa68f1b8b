#include "util/ChildProcess.h"

#include "util/ChildRegistry.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

namespace ZUtil {

namespace {

// Cleared on a kernel that opens pidfds but cannot wait on them (5.3).
std::atomic<bool> s_WaitsOnPidfds{true};

ChildEnd EndOf(siginfo_t const& info)
{
    switch (info.si_code) {
    case CLD_EXITED:
        return {ChildEnd::Kind::Exited, info.si_status};
    case CLD_KILLED:
    case CLD_DUMPED:
        return {ChildEnd::Kind::Signalled, info.si_status};
    default:
        return {};
    }
}

} // namespace

ChildProcess::~ChildProcess()
{
    std::unique_lock<std::recursive_mutex> lock;
    if (m_Pid > 0) {
        lock = ChildRegistry::Lock();
    }
    Forget();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_Pid(std::exchange(other.m_Pid, -1))
    , m_Pidfd(std::exchange(other.m_Pidfd, -1))
    , m_PidfdError(other.m_PidfdError)
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        ChildProcess gone(std::move(*this));
        m_Pid = std::exchange(other.m_Pid, -1);
        m_Pidfd = std::exchange(other.m_Pidfd, -1);
        m_PidfdError = other.m_PidfdError;
    }
    return *this;
}

void ChildProcess::Forget()
{
    if (m_Pid > 0) {
        ChildRegistry::Forget(std::exchange(m_Pid, -1));
    }
    if (m_Pidfd >= 0) {
        ::close(std::exchange(m_Pidfd, -1));
    }
}

int ChildProcess::WaitId(siginfo_t& info, int options) const
{
    for (;;) {
        info = {};
        bool const byPidfd = m_Pidfd >= 0 && s_WaitsOnPidfds.load();
        int const waited = byPidfd ? ::waitid(P_PIDFD, static_cast<id_t>(m_Pidfd), &info, options)
                                   : ::waitid(P_PID, static_cast<id_t>(m_Pid), &info, options);
        if (waited == 0 || errno != EINTR) {
            if (waited != 0 && errno == EINVAL && byPidfd) {
                s_WaitsOnPidfds = false;
                continue;
            }
            return waited;
        }
    }
}

bool ChildProcess::HasEnded() const
{
    if (m_Pid <= 0) {
        return true;
    }
    siginfo_t info;
    // A wait that fails (the child reaped by another) has nothing to wait for.
    return WaitId(info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid != 0;
}

bool ChildProcess::IsReaped() const
{
    siginfo_t info;
    return m_Pid <= 0 || WaitId(info, WEXITED | WNOHANG | WNOWAIT) != 0;
}

std::optional<ChildEnd> ChildProcess::Reap()
{
    if (m_Pid <= 0) {
        return std::nullopt;
    }
    // Reaped and forgotten at once: its number, free from the reap on, may
    // be a new child's as soon as the lock is let go.
    auto const lock = ChildRegistry::Lock();
    siginfo_t info;
    if (WaitId(info, WEXITED | WNOHANG) != 0) {
        Forget(); // reaped by another: ended, how is not known
        return ChildEnd{};
    }
    if (info.si_pid == 0) {
        return std::nullopt;
    }
    Forget();
    return EndOf(info);
}

ChildEnd ChildProcess::WaitForEnd()
{
    for (;;) {
        if (m_Pid <= 0) {
            return {};
        }
        // Waited for unreaped, then reaped under the lock (Reap).
        siginfo_t info;
        WaitId(info, WEXITED | WNOWAIT);
        if (std::optional<ChildEnd> const end = Reap()) {
            return *end;
        }
    }
}

void ChildProcess::Signal(int signal) const
{
    if (m_Pid <= 0) {
        return;
    }
    if (m_Pidfd >= 0 && (::syscall(SYS_pidfd_send_signal, m_Pidfd, signal, nullptr, 0) == 0 || errno != ENOSYS)) {
        return;
    }
    if (!IsReaped()) {
        ::kill(m_Pid, signal);
    }
}

void ChildProcess::SignalGroup(int signal) const
{
    if (!IsReaped()) {
        ::kill(-m_Pid, signal);
    }
}

ChildStart::ChildStart() : m_Lock(ChildRegistry::Lock()) {}

ChildProcess ChildStart::Adopt(pid_t pid)
{
    if (pid <= 0) {
        return {};
    }
    // Close-on-exec, as every pidfd is: no program the game starts holds it.
    int const pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int const error = pidfd < 0 ? errno : 0;
    ChildRegistry::Note(pid);
    return ChildProcess(pid, pidfd, error);
}

} // namespace ZUtil
