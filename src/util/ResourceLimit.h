#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace ZUtil {

// The limit the system met when it refused a new process, thread or file
// with `error` (fork's, pthread_create's, posix_spawn's, open's), with what
// to do about it: "the process limit (ulimit -u) of this user is reached
// (20 processes and threads): raise it, or end some of the user's
// programs". `mappedBytes` is what the refused thread or process would have
// mapped first (its stack; 0: the system's default stack). A limit is
// named only where its count shows it reached (a control group's
// pids.current, the user's processes and threads in /proc, the system's):
// empty where none is, as where a filter (a container's seccomp profile)
// refused the process, and where the error tells of no limit.
std::string ReachedLimit(int error, std::size_t mappedBytes = 0);

// ReachedLimit's words where it tells one, else the system's own word for
// `error` in the same form: "the system refuses it (Invalid argument)".
std::string WhyRefused(int error, std::size_t mappedBytes = 0);

// A control group of the process's in a hierarchy where groups may hold a
// pids.max: the unified one, or the pids hierarchy of the older layout.
struct PidsControlGroup {
    std::string hierarchy; // where it is mounted: "/sys/fs/cgroup", "/sys/fs/cgroup/pids"
    std::string group;     // the group's path in it: "/user.slice/...", "/" for the root
    bool unified = false;
};

// The process's groups in those hierarchies, as /proc/self/cgroup lists
// them; none where it cannot be read.
std::vector<PidsControlGroup> PidsControlGroups();

} // namespace ZUtil
