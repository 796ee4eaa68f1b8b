#include "shell/window/x11/X11CrashCheck.h"

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/x11/X11DisplayName.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace App {

namespace {

constexpr int CheckedSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL};

// The actions in place before the check's, by CheckedSignals' order.
struct sigaction s_Previous[std::size(CheckedSignals)];

// A socket as the process knows it: its descriptor, and the socket's own
// identity, so a descriptor closed and opened again on another socket is
// not taken for it.
struct NotedSocket {
    int descriptor = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// The process's open descriptors, lowest first.
std::vector<int> OpenDescriptors()
{
    std::vector<int> open;
    if (DIR* const listing = ::opendir("/proc/self/fd")) {
        while (dirent const* const entry = ::readdir(listing)) {
            char* end = nullptr;
            long const descriptor = std::strtol(entry->d_name, &end, 10);
            if (end != entry->d_name && *end == '\0' && descriptor != ::dirfd(listing)) {
                open.push_back(static_cast<int>(descriptor));
            }
        }
        ::closedir(listing);
    }
    std::sort(open.begin(), open.end());
    return open;
}

// Whether the two are one socket: its device and its inode both, since
// every socket has the same device.
bool SameSocket(NotedSocket const& one, NotedSocket const& other)
{
    return one.device == other.device && one.inode == other.inode;
}

std::optional<NotedSocket> SocketAt(int descriptor)
{
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return std::nullopt;
    }
    return NotedSocket{descriptor, status.st_dev, status.st_ino};
}

// The window's display connection, read by the signal handler: the
// descriptor is withdrawn while the identity changes.
std::atomic<int> s_WindowDescriptor{-1};
std::atomic<std::uint64_t> s_WindowDevice{0};
std::atomic<std::uint64_t> s_WindowInode{0};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<std::uint64_t>::is_always_lock_free,
              "read from a signal handler");
// Publishing is one thread's at a time.
std::mutex s_PublishMutex;

void PublishWindow(NotedSocket const& window)
{
    std::lock_guard lock(s_PublishMutex);
    s_WindowDescriptor.store(-1);
    s_WindowDevice.store(window.device);
    s_WindowInode.store(window.inode);
    s_WindowDescriptor.store(window.descriptor);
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

// Whether the socket, just opened by SDL, reaches the X server: its local
// socket (named or abstract, both under /tmp/.X11-unix) or its TCP port. A
// TCP socket already reset by an ended server names no peer any more: one
// opened meanwhile, while the display is reached over TCP, is taken for it.
bool ReachesX11Server(int socket, int tcpPort)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        int domain = 0;
        socklen_t size = sizeof domain;
        return errno == ENOTCONN && tcpPort > 0 && ::getsockopt(socket, SOL_SOCKET, SO_DOMAIN, &domain, &size) == 0 &&
               (domain == AF_INET || domain == AF_INET6);
    }
    if (address.ss_family == AF_UNIX && length > offsetof(sockaddr_un, sun_path)) {
        auto const* local = reinterpret_cast<sockaddr_un const*>(&address);
        return tcpPort < 0 && Contains(local->sun_path, length - offsetof(sockaddr_un, sun_path), "/.X11-unix/X");
    }
    int port = -1;
    if (address.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<sockaddr_in const*>(&address)->sin_port);
    } else if (address.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<sockaddr_in6 const*>(&address)->sin6_port);
    }
    return port > 0 && port == tcpPort;
}

// Hung up, shut down for reading by the peer (all that a TCP peer's close
// raises), or in error; the socket is only looked at, nothing of it is read.
bool IsBroken(int socket)
{
    pollfd watched{socket, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// Whether another process sent the signal (kill, sigqueue, tgkill from
// outside): the kernel fills in the sender of kill and tgkill, and a
// process may not forge a kernel's code for another one, but sigqueue's
// sender says what it likes.
bool SentByAnotherProcess(siginfo_t const* info)
{
    if (info == nullptr) {
        return true;
    }
    if (info->si_code > 0) {
        return false; // the kernel's own: a fault, a trap
    }
    if (info->si_code == SI_USER || info->si_code == SI_TKILL) {
        return info->si_pid != ::getpid(); // abort and raise are the process's own
    }
    return true;
}

extern "C" void OnFatalSignal(int signal, siginfo_t* info, void* /*context*/)
{
    int const saved = errno;
    if (!SentByAnotherProcess(info) && WindowX11ConnectionBroken()) {
        EndProcessOnDisplayLoss(DisplayLossFinder::Crash, signal);
    }
    // No loss behind it: the crash goes on as if this check were not there,
    // for what follows too (a sanitizer's report of it ends in abort).
    for (std::size_t i = 0; i < std::size(CheckedSignals); ++i) {
        ::sigaction(CheckedSignals[i], &s_Previous[i], nullptr);
    }
    // A fault comes again as the instruction runs again; a signal that was
    // sent (abort's, a kill) is sent again, delivered once this returns.
    if (info == nullptr || info->si_code <= 0) {
        ::raise(signal);
    }
    errno = saved;
}

} // namespace

int X11TcpPortOf(char const* displayName)
{
    std::optional<X11DisplayName> const read =
        displayName != nullptr ? ReadX11DisplayName(displayName) : std::nullopt;
    if (!read || !read->OverNetwork() || read->number > 59535) {
        return -1;
    }
    return 6000 + static_cast<int>(read->number);
}

void InstallX11CrashCheck()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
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

void NoteX11ConnectionsMadeBy(std::function<void()> const& open)
{
    std::vector<NotedSocket> before;
    for (int const descriptor : OpenDescriptors()) {
        if (std::optional<NotedSocket> const socket = SocketAt(descriptor)) {
            before.push_back(*socket);
        }
    }
    PublishWindow({});
    open();
    // SDL reads DISPLAY as it starts.
    int const tcpPort = X11TcpPortOf(std::getenv("DISPLAY"));
    std::vector<NotedSocket> made;
    for (int const descriptor : OpenDescriptors()) {
        std::optional<NotedSocket> const socket = SocketAt(descriptor);
        if (!socket ||
            std::any_of(before.begin(), before.end(), [&](NotedSocket const& old) { return SameSocket(old, *socket); })) {
            continue;
        }
        if (ReachesX11Server(descriptor, tcpPort)) {
            made.push_back(*socket);
        }
    }
    // Each takes the lowest descriptor free as it is made, and SDL keeps
    // the first as it opens the second: the lower is the window's display.
    PublishWindow(made.empty() ? NotedSocket{} : made.front());
}

void NoteWindowX11Connection(int socket)
{
    std::optional<NotedSocket> const window = socket >= 0 ? SocketAt(socket) : std::nullopt;
    PublishWindow(window.value_or(NotedSocket{}));
}

bool WindowX11ConnectionBroken()
{
    NotedSocket const noted{s_WindowDescriptor.load(), static_cast<dev_t>(s_WindowDevice.load()),
                            static_cast<ino_t>(s_WindowInode.load())};
    if (noted.descriptor < 0 || s_WindowDescriptor.load() != noted.descriptor) {
        return false;
    }
    std::optional<NotedSocket> const now = SocketAt(noted.descriptor);
    return now && SameSocket(*now, noted) && IsBroken(noted.descriptor);
}

} // namespace App
