#include "util/Thread.h"

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <utility>

namespace ZUtil {

namespace {

// A new thread's malloc arena, reserved at its first allocation: what an
// address-space limit must leave beside its stack.
constexpr std::size_t ArenaBytes = std::size_t{64} << 20;

// A field of /proc/self/status in kB; -1 where it cannot be read.
long StatusKb(std::string const& field)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

std::size_t DefaultStackBytes()
{
    pthread_attr_t attributes;
    std::size_t bytes = std::size_t{8} << 20;
    if (::pthread_getattr_default_np(&attributes) == 0) {
        ::pthread_attr_getstacksize(&attributes, &bytes);
        ::pthread_attr_destroy(&attributes);
    }
    return bytes;
}

bool Limited(int resource, rlim_t& limit)
{
    rlimit current{};
    if (::getrlimit(resource, &current) != 0 || current.rlim_cur == RLIM_INFINITY) {
        return false;
    }
    limit = current.rlim_cur;
    return true;
}

// The kernel holds root, and a process with CAP_SYS_RESOURCE or
// CAP_SYS_ADMIN, to no process limit.
bool ExemptFromProcessLimit()
{
    if (::getuid() == 0) {
        return true;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return false;
    }
    std::uint32_t const wanted = (1u << CAP_SYS_RESOURCE) | (1u << CAP_SYS_ADMIN);
    return (data[0].effective & wanted) != 0;
}

// The pids.max of the control group the process is in, or of one above it,
// that is reached; 0 when none is (or none can be read).
long ReachedControlGroupLimit()
{
    std::ifstream groups("/proc/self/cgroup");
    std::string path;
    for (std::string line; std::getline(groups, line);) {
        if (line.rfind("0::", 0) == 0) {
            path = line.substr(3);
        }
    }
    if (path.empty() || path[0] != '/') {
        return 0;
    }
    for (;;) {
        std::string const folder = "/sys/fs/cgroup" + (path == "/" ? std::string() : path);
        long most = 0;
        long now = 0;
        if (std::ifstream(folder + "/pids.max") >> most && std::ifstream(folder + "/pids.current") >> now &&
            now >= most) {
            return most;
        }
        if (path == "/") {
            return 0;
        }
        std::size_t const slash = path.rfind('/');
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
}

void RunOwned(void* owned) noexcept
{
    std::unique_ptr<std::function<void()>> const run(static_cast<std::function<void()>*>(owned));
    (*run)();
}

extern "C" void* ThreadStart(void* owned)
{
    RunOwned(owned);
    return nullptr;
}

pthread_t Create(std::function<void()> run, std::size_t stackBytes, bool detached)
{
    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    if (stackBytes != 0) {
        ::pthread_attr_setstacksize(&attributes, stackBytes);
    }
    if (detached) {
        ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    }
    auto owned = std::make_unique<std::function<void()>>(std::move(run));
    pthread_t thread{};
    int const error = ::pthread_create(&thread, &attributes, ThreadStart, owned.get());
    ::pthread_attr_destroy(&attributes);
    if (error != 0) {
        throw ThreadRefusedException(WhyNoThread(error, stackBytes));
    }
    owned.release(); // the thread's now
    return thread;
}

} // namespace

std::string WhyNoThread(int error, std::size_t stackBytes)
{
    if (error != EAGAIN && error != ENOMEM) {
        return std::string("the system refuses it (") + std::strerror(error) + ")";
    }
    // Its stack did not fit below the limit, with the arena it would take.
    rlim_t limit = 0;
    if (Limited(RLIMIT_AS, limit)) {
        long const used = StatusKb("VmSize");
        std::size_t const needed = (stackBytes != 0 ? stackBytes : DefaultStackBytes()) + ArenaBytes;
        if (used < 0 || static_cast<std::size_t>(used) * 1024 + needed > limit) {
            return "the address-space limit (ulimit -v) is reached (" + std::to_string(limit / 1024) +
                   " kB): raise it";
        }
    }
    if (Limited(RLIMIT_NPROC, limit) && !ExemptFromProcessLimit()) {
        return "the process limit (ulimit -u) of this user is reached (" + std::to_string(limit) +
               " processes and threads): raise it, or end some of the user's programs";
    }
    if (long const most = ReachedControlGroupLimit(); most > 0) {
        return "the process limit of its control group (pids.max) is reached (" + std::to_string(most) +
               " processes and threads): raise it";
    }
    return std::string("the system makes no more threads (") + std::strerror(error) +
           "): its limits on threads (kernel.threads-max, kernel.pid_max) or its memory are reached";
}

std::string WhyNoThreadNow()
{
    try {
        Thread([] {}, SmallStackBytes).Join();
    } catch (ThreadRefusedException const& error) {
        return error.what();
    }
    return {};
}

Thread::Thread(std::function<void()> run, std::size_t stackBytes)
    : m_Thread(Create(std::move(run), stackBytes, false))
    , m_Joinable(true)
{
}

Thread::~Thread()
{
    if (m_Joinable) {
        Join();
    }
}

Thread::Thread(Thread&& other) noexcept
    : m_Thread(other.m_Thread)
    , m_Joinable(std::exchange(other.m_Joinable, false))
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        if (m_Joinable) {
            Join();
        }
        m_Thread = other.m_Thread;
        m_Joinable = std::exchange(other.m_Joinable, false);
    }
    return *this;
}

void Thread::Join()
{
    if (m_Joinable) {
        ::pthread_join(m_Thread, nullptr);
        m_Joinable = false;
    }
}

void Thread::Detached(std::function<void()> run, std::size_t stackBytes)
{
    Create(std::move(run), stackBytes, true);
}

} // namespace ZUtil
