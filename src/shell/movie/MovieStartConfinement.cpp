#include "shell/movie/MovieStartConfinement.h"

#include <seccomp.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <thread>

namespace App {

namespace {

std::string Why(std::string const& what, int error) { return what + " (" + std::strerror(error) + ")"; }

struct ReleaseFilter {
    void operator()(void* filter) const { ::seccomp_release(filter); }
};

// On the calling thread alone: a filter applies to the thread that loads
// it (and what it starts), unless it asks to be spread to the others.
std::string ConfineThisThread()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return Why("it cannot give up gaining privileges", errno);
    }
    std::unique_ptr<void, ReleaseFilter> const filter(::seccomp_init(SCMP_ACT_ALLOW));
    if (!filter) {
        return Why("its system-call filter cannot be made", ENOMEM);
    }
    for (int const call :
         {SCMP_SYS(socket), SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen),
          SCMP_SYS(accept), SCMP_SYS(accept4), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv),
          SCMP_SYS(process_vm_writev), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_getfd), SCMP_SYS(pidfd_send_signal),
          SCMP_SYS(io_uring_setup), SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register), SCMP_SYS(setns),
          SCMP_SYS(unshare)}) {
        if (int const result = ::seccomp_rule_add(filter.get(), SCMP_ACT_KILL_PROCESS, call, 0); result < 0) {
            return Why("its system-call filter cannot be made", -result);
        }
    }
    if (int const result = ::seccomp_load(filter.get()); result < 0) {
        return Why("its system-call filter cannot be installed", -result);
    }
    return {};
}

} // namespace

std::string SpawnConfined(std::function<void()> const& spawn)
{
    std::string why;
    // The thread ends once the program is started, taking its confinement
    // with it.
    std::thread([&why, &spawn] {
        why = ConfineThisThread();
        if (why.empty()) {
            spawn();
        }
    }).join();
    return why;
}

} // namespace App
