#include "shell/movie/MovieStartLimits.h"

#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace App {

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

// Whether the game runs in the system's own user namespace, whose root and
// capabilities are the ones that count for the process limit (a rootless
// container's are not).
bool InTheSystemsUserNamespace()
{
    std::ifstream map("/proc/self/uid_map");
    long long inside = 0;
    long long outside = 0;
    long long count = 0;
    return !(map >> inside >> outside >> count) || (inside == 0 && outside == 0 && count == 4294967295LL);
}

// Whether the process limit of this user holds for the game: root, and a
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
    auto const has = [&](int capability) {
        return (sets[capability / 32].effective >> (capability % 32) & 1) != 0;
    };
    return !has(CAP_SYS_RESOURCE) && !has(CAP_SYS_ADMIN);
}

// A count a control group's file holds; -1 for none ("max", or no file).
long long CountIn(std::string const& path)
{
    std::ifstream file(path);
    long long count = -1;
    return file >> count ? count : -1;
}

// The number of processes of the game's control group and of each above
// it against its pids.max, in the unified hierarchy or the pids one; the
// first that is full, as "pids.max: N"; empty when none is (or none can be
// read).
std::string FullControlGroup()
{
    std::ifstream groups("/proc/self/cgroup");
    for (std::string line; std::getline(groups, line);) {
        std::size_t const first = line.find(':');
        std::size_t const second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) {
            continue;
        }
        std::string const controllers = line.substr(first + 1, second - first - 1);
        std::string root;
        if (controllers.empty()) {
            root = "/sys/fs/cgroup";
        } else if (controllers == "pids" || controllers.find("pids,") == 0 ||
                   controllers.find(",pids") != std::string::npos) {
            root = "/sys/fs/cgroup/" + controllers;
        } else {
            continue;
        }
        for (std::string group = line.substr(second + 1); !group.empty();
             group = group.substr(0, group.rfind('/'))) {
            long long const most = CountIn(root + group + "/pids.max");
            if (most >= 0 && CountIn(root + group + "/pids.current") >= most) {
                return "pids.max: " + std::to_string(most);
            }
        }
    }
    return {};
}

// Whether a thread's stack still fits in the address space the game may
// map: a thread's stack is mapped as it is made.
bool StackFits()
{
    long long const stack = SoftLimit(RLIMIT_STACK);
    std::size_t const bytes = stack > 0 ? static_cast<std::size_t>(stack) : std::size_t{8} << 20;
    void* const mapped = ::mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED) {
        return false;
    }
    ::munmap(mapped, bytes);
    return true;
}

std::string LimitMet(int error)
{
    long long const addressSpace = SoftLimit(RLIMIT_AS);
    if ((error == EAGAIN || error == ENOMEM) && addressSpace >= 0 && !StackFits()) {
        return "the address-space limit (ulimit -v) of the game is reached: " + std::to_string(addressSpace >> 10) +
               " kB";
    }
    if (error == EAGAIN) {
        if (std::string const group = FullControlGroup(); !group.empty()) {
            return "the process limit of the game's control group is reached: " + group;
        }
        if (long long const processes = SoftLimit(RLIMIT_NPROC); processes >= 0 && UserProcessLimitHolds()) {
            return "the process limit (ulimit -u) of this user is reached: " + std::to_string(processes);
        }
        return "the system's limit on processes and threads is reached (kernel.threads-max, kernel.pid_max)";
    }
    if (error == EMFILE) {
        return "the open-file limit (ulimit -n) of the game is reached: " + std::to_string(SoftLimit(RLIMIT_NOFILE));
    }
    return {};
}

} // namespace

std::string StartFailure(std::string const& what, int error)
{
    std::string const limit = LimitMet(error);
    return what + (limit.empty() ? "" : ": " + limit) + " (" + std::strerror(error) + ")";
}

} // namespace App
