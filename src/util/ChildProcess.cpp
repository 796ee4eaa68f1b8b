/*
 * Waits for, reaps and signals a single child process, by its pidfd where it has one and by its
 * number otherwise. Every wait goes through one helper, and the flags passed to it decide whether
 * the ended child stays a zombie or is reaped. Once a child is reaped, both handles are reset to
 * -1, and the other calls take that as having no child.
 */
#include "util/ChildProcess.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace ZUtil {

namespace {

// The kernel's P_PIDFD (Linux 5.4), which the C library's idtype_t does not
// name yet.
constexpr int ByPidfd = 3;

// For CLD_EXITED si_status is the exit status, otherwise the signal's number: exit(3) gives
// {Exited, 3}, a SIGKILL {Signalled, 9}.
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

// A pid of 0 or less becomes -1, since kill would take such a number for a whole group. The
// initialisers run in the order the members are declared, so errno is read straight after the
// pidfd_open that set it.
ChildProcess::ChildProcess(pid_t pid)
    : m_Pid(pid > 0 ? pid : -1)
    , m_Pidfd(pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)) : -1)
    , m_PidfdError(pid > 0 && m_Pidfd < 0 ? errno : 0)
{
}

ChildProcess::~ChildProcess() { Forget(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : m_Pid(std::exchange(other.m_Pid, -1))
    , m_Pidfd(std::exchange(other.m_Pidfd, -1))
    , m_PidfdError(other.m_PidfdError)
{
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept
{
    if (this != &other) {
        // Takes over the old child, so that its pidfd is closed when this block ends.
        ChildProcess gone(std::move(*this));
        m_Pid = std::exchange(other.m_Pid, -1);
        m_Pidfd = std::exchange(other.m_Pidfd, -1);
        m_PidfdError = other.m_PidfdError;
    }
    return *this;
}

void ChildProcess::Forget()
{
    m_Pid = -1;
    if (m_Pidfd >= 0) {
        ::close(std::exchange(m_Pidfd, -1));
    }
}

int ChildProcess::WaitId(siginfo_t& info, int options) const
{
    bool byPidfd = m_Pidfd >= 0;
    for (;;) {
        // Cleared before each try: with WNOHANG waitid also returns 0 while the child runs, and
        // only an si_pid of 0 tells that apart.
        info = {};
        int const waited = byPidfd ? ::waitid(static_cast<idtype_t>(ByPidfd), static_cast<id_t>(m_Pidfd), &info, options)
                                   : ::waitid(P_PID, static_cast<id_t>(m_Pid), &info, options);
        if (waited == 0) {
            return 0;
        }
        if (byPidfd && errno == EINVAL) {
            byPidfd = false; // a kernel before 5.4 opens pidfds but cannot wait through them
        } else if (errno != EINTR) {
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
    // WNOWAIT leaves a zombie in place, so one that has ended but still holds its number counts as
    // not reaped.
    siginfo_t info;
    return m_Pid <= 0 || WaitId(info, WEXITED | WNOHANG | WNOWAIT) != 0;
}

std::optional<ChildEnd> ChildProcess::Reap()
{
    if (m_Pid <= 0) {
        return std::nullopt;
    }
    siginfo_t info;
    if (WaitId(info, WEXITED | WNOHANG) != 0) {
        Forget(); // reaped by another: ended, how is not known
        return ChildEnd{};
    }
    if (info.si_pid == 0) {
        return std::nullopt;
    }
    // The end is already in info, so the handles can go first.
    Forget();
    return EndOf(info);
}

ChildEnd ChildProcess::WaitForEnd()
{
    if (m_Pid <= 0) {
        return {};
    }
    siginfo_t info;
    bool const reaped = WaitId(info, WEXITED) == 0;
    Forget();
    return reaped ? EndOf(info) : ChildEnd{}; // else reaped by another
}

void ChildProcess::Signal(int signal) const
{
    if (m_Pid <= 0) {
        return;
    }
    // Any failure but ENOSYS is final: falling back to the number after ESRCH, say, could reach
    // another process.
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

} // namespace ZUtil
