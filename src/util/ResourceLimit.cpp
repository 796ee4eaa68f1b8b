#include "util/ResourceLimit.h"

#include <linux/capability.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace ZUtil {

namespace {

// A limit's soft value; -1 when there is none.
long long SoftLimit(int resource)
{
    rlimit limit{};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return -1;
    }
    return static_cast<long long>(limit.rlim_cur);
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

// Whether `bytes` more still fit in the address space the process may map:
// a thread's stack is mapped as it is made.
bool StillMaps(std::size_t bytes)
{
    void* const mapped = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    ::munmap(mapped, bytes);
    return true;
}

// Whether the process runs in the system's own user namespace, whose root
// and capabilities are the ones that lift the process limit (a rootless
// container's are not).
bool InTheSystemsUserNamespace()
{
    std::ifstream map("/proc/self/uid_map");
    long long inside = 0;
    long long outside = 0;
    long long count = 0;
    return !(map >> inside >> outside >> count) || (inside == 0 && outside == 0 && count == 4294967295LL);
}

// Whether the process limit of this user holds for the process: root, and a
// process with CAP_SYS_RESOURCE or CAP_SYS_ADMIN, make processes past it.
bool UserProcessLimitHolds()
{
    if (!InTheSystemsUserNamespace()) {
        return true;
    }
    if (::getuid() == 0) {
        return false;
    }
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct sets[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, sets) != 0) {
        return true;
    }
    auto const has = [&](int capability) { return (sets[capability / 32].effective >> (capability % 32) & 1) != 0; };
    return !has(CAP_SYS_RESOURCE) && !has(CAP_SYS_ADMIN);
}

// A count a control group's file holds; -1 for none ("max", or no file).
long long CountIn(std::string const& path)
{
    std::ifstream file(path);
    long long count = -1;
    return file >> count ? count : -1;
}

// Whether a count is at its limit, or near enough that what ended since
// the refusal explains the rest: the kernel refuses a process only once the
// count has reached the limit, and a count far below it tells that another
// cause refused it (a filter, such as a container's seccomp profile).
bool Reached(long long count, long long limit)
{
    return count >= limit - std::max(2LL, limit / 20);
}

// The pids.max of the process's control group, or of one above it, in the
// unified hierarchy or the pids one, that is reached; -1 when none is (or
// none can be read).
long long FullControlGroup()
{
    for (PidsControlGroup const& place : PidsControlGroups()) {
        for (std::string group = place.group; !group.empty(); group = group.substr(0, group.rfind('/'))) {
            long long const most = CountIn(place.hierarchy + group + "/pids.max");
            if (most >= 0 && Reached(CountIn(place.hierarchy + group + "/pids.current"), most)) {
                return most;
            }
        }
    }
    return -1;
}

// The value of a field of /proc/PID/status ("Uid", "Threads"): its first
// word.
std::string StatusField(std::string const& status, std::string const& field)
{
    std::size_t const at = status.find("\n" + field + ":");
    if (at == std::string::npos) {
        return {};
    }
    std::size_t const start = status.find_first_not_of(" \t", at + field.size() + 2);
    std::size_t const end = status.find_first_of(" \t\n", start);
    return start == std::string::npos ? std::string() : status.substr(start, end - start);
}

// The processes and threads this user runs, which the kernel counts against
// ulimit -u: those of every process whose real user is this one, as /proc
// shows them (those of other pid namespaces it does not).
long long UsersProcessesAndThreads()
{
    std::string const user = std::to_string(::getuid());
    long long count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        std::string const name = it->path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream file(it->path() / "status");
        std::string const status = "\n" + std::string(std::istreambuf_iterator<char>(file), {});
        if (StatusField(status, "Uid") == user) {
            count += std::atoll(StatusField(status, "Threads").c_str());
        }
    }
    return count;
}

// The system's own limit on processes and threads that is reached, with its
// value: the fewer of kernel.threads-max and kernel.pid_max, against the
// threads of the whole system (/proc/loadavg's count of them). Empty where
// neither is.
std::string ReachedSystemLimit()
{
    std::ifstream loadavg("/proc/loadavg");
    std::string word;
    for (int words = 0; words < 4 && loadavg >> word; ++words) {
    }
    std::size_t const slash = word.find('/');
    long long const threads = slash == std::string::npos ? -1 : std::atoll(word.c_str() + slash + 1);
    long long const threadsMax = CountIn("/proc/sys/kernel/threads-max");
    long long const pidMax = CountIn("/proc/sys/kernel/pid_max");
    bool const byThreads = threadsMax >= 0 && (pidMax < 0 || threadsMax <= pidMax);
    long long const most = byThreads ? threadsMax : pidMax;
    if (threads < 0 || most < 0 || !Reached(threads, most)) {
        return {};
    }
    return std::string("the system's limit on processes and threads (") +
           (byThreads ? "kernel.threads-max" : "kernel.pid_max") + ") is reached (" + std::to_string(most) +
           " processes and threads): raise it, or end some programs";
}

} // namespace

std::vector<PidsControlGroup> PidsControlGroups()
{
    std::vector<PidsControlGroup> groups;
    std::ifstream listed("/proc/self/cgroup");
    for (std::string line; std::getline(listed, line);) {
        std::size_t const first = line.find(':');
        std::size_t const second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        std::string const controllers = line.substr(first + 1, second - first - 1);
        std::string const group = line.substr(second + 1);
        if (controllers.empty()) {
            groups.push_back({"/sys/fs/cgroup", group, true});
        } else if (controllers == "pids" || controllers.find("pids,") == 0 ||
                   controllers.find(",pids") != std::string::npos) {
            groups.push_back({"/sys/fs/cgroup/" + controllers, group, false});
        }
    }
    return groups;
}

std::string ReachedLimit(int error, std::size_t mappedBytes)
{
    long long const addressSpace = SoftLimit(RLIMIT_AS);
    if ((error == EAGAIN || error == ENOMEM) && addressSpace >= 0 &&
        !StillMaps(mappedBytes != 0 ? mappedBytes : DefaultStackBytes())) {
        return "the address-space limit (ulimit -v) is reached (" + std::to_string(addressSpace >> 10) +
               " kB): raise it";
    }
    if (error == EMFILE) {
        return "the open-file limit (ulimit -n) is reached (" + std::to_string(SoftLimit(RLIMIT_NOFILE)) +
               " files): raise it";
    }
    if (error == EAGAIN) {
        if (long long const most = FullControlGroup(); most >= 0) {
            return "the process limit of its control group (pids.max) is reached (" + std::to_string(most) +
                   " processes and threads): raise it";
        }
        if (long long const processes = SoftLimit(RLIMIT_NPROC);
            processes >= 0 && UserProcessLimitHolds() && Reached(UsersProcessesAndThreads(), processes)) {
            return "the process limit (ulimit -u) of this user is reached (" + std::to_string(processes) +
                   " processes and threads): raise it, or end some of the user's programs";
        }
        return ReachedSystemLimit();
    }
    return {};
}

std::string WhyRefused(int error, std::size_t mappedBytes)
{
    std::string const limit = ReachedLimit(error, mappedBytes);
    return !limit.empty() ? limit : std::string("the system refuses it (") + std::strerror(error) + ")";
}

} // namespace ZUtil
