#include "shell/window/X11CrashCheck.h"

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/X11DisplayName.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>

namespace App {

namespace {

constexpr int CheckedSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// The actions in place before the check's, by CheckedSignals' order.
struct sigaction s_Previous[std::size(CheckedSignals)];
// The X server's TCP port (6000 + the display's number) when DISPLAY names
// a host; -1 when the display is reached through a local socket.
int s_TcpPort = -1;
// The descriptors looked at: those below the process's limit, within reason.
int s_Descriptors = 1024;
std::atomic<int> s_Watched{-1};

// s_TcpPort for the display of that name.
int TcpPortOf(char const* display)
{
    std::optional<X11DisplayName> const read = display != nullptr ? ReadX11DisplayName(display) : std::nullopt;
    if (!read || !read->OverNetwork() || read->number > 59535) {
        return -1;
    }
    return 6000 + static_cast<int>(read->number);
}

bool Contains(char const* bytes, std::size_t size, char const* wanted)
{
    std::size_t const length = std::strlen(wanted);
    for (std::size_t at = 0; at + length <= size; ++at) {
        if (std::memcmp(bytes + at, wanted, length) == 0) {
            return true;
        }
    }
    return false;
}

// Whether the socket's peer is an X server: its local socket (named or
// abstract, both under /tmp/.X11-unix) or its TCP port.
bool IsX11Peer(int socket)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return false;
    }
    if (address.ss_family == AF_UNIX && length > offsetof(sockaddr_un, sun_path)) {
        auto const* local = reinterpret_cast<sockaddr_un const*>(&address);
        return Contains(local->sun_path, length - offsetof(sockaddr_un, sun_path), "/.X11-unix/X");
    }
    int port = -1;
    if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<sockaddr_in const*>(&address)->sin_port);
    } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<sockaddr_in6 const*>(&address)->sin6_port);
    }
    return port > 0 && port == s_TcpPort;
}

// Hung up, shut down for reading by the peer, or in error; the socket is
// only looked at, nothing of it is read.
bool IsBroken(int socket)
{
    pollfd watched{socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

extern "C" void OnFatalSignal(int signal, siginfo_t* info, void* /*context*/)
{
    int const saved = errno;
    if (AnyX11ConnectionBroken()) {
        EndProcessOnDisplayLoss(false);
    }
    // No loss behind it: the crash goes on as if this check were not there.
    for (std::size_t i = 0; i < std::size(CheckedSignals); ++i) {
        if (CheckedSignals[i] == signal) {
            ::sigaction(signal, &s_Previous[i], nullptr);
        }
    }
    // A fault comes again as the instruction runs again; a signal that was
    // sent (abort's, a kill) is sent again, delivered once this returns.
    if (info == nullptr || info->si_code <= 0) {
        ::raise(signal);
    }
    errno = saved;
}

} // namespace

void InstallX11CrashCheck()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        s_TcpPort = TcpPortOf(std::getenv("DISPLAY"));
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
            s_Descriptors = static_cast<int>(limit.rlim_cur < 65536 ? limit.rlim_cur : 65536);
        }
        struct sigaction action {};
        action.sa_sigaction = OnFatalSignal;
        sigemptyset(&action.sa_mask);
        // On the thread's alternate stack where it has one (the sanitizers
        // give each thread one), so a stack overflow is handed on too.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        for (std::size_t i = 0; i < std::size(CheckedSignals); ++i) {
            ::sigaction(CheckedSignals[i], &action, &s_Previous[i]);
        }
    });
}

void NoteWatchedX11Connection(int socket) { s_Watched.store(socket); }

bool AnyX11ConnectionBroken()
{
    int const watched = s_Watched.load();
    if (watched >= 0 && IsBroken(watched)) {
        return true;
    }
    for (int socket = 0; socket < s_Descriptors; ++socket) {
        if (IsX11Peer(socket) && IsBroken(socket)) {
            return true;
        }
    }
    return false;
}

} // namespace App
