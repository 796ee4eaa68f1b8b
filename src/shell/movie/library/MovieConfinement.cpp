#include "shell/movie/library/MovieConfinement.h"

#include "shell/movie/library/MovieMessages.h"

#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <memory>

namespace App {

namespace {

using namespace MovieMessages;

std::string Why(std::string const& what, int error) { return what + " (" + std::strerror(error) + ")"; }

// Soft and hard alike, so that the decoder cannot raise it again.
bool Limit(int resource, rlim_t bytes)
{
    rlimit const limit{bytes, bytes};
    return ::setrlimit(resource, &limit) == 0;
}

// The address space mapped now: the program, its libraries, its stack and
// the picture memory, which the game sized and sealed.
std::size_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    return statm >> pages ? pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

// What the filter does with a call.
//  - Allowed: what decoding needs.
//  - Refused (EPERM): calls a library may make on a path of its own and
//    go on without: opening or looking at a file by name (a configuration,
//    a count of processors), a line on standard output or error (both go
//    nowhere), changing its own settings (naming a thread). Failing them
//    keeps an honest movie playing.
//  - Everything else ends the decoder at once with SIGSYS, which the game
//    reports as its death: decoding never starts a process, runs a
//    program, opens a socket, signals or traces another process, or shares
//    memory, so a decoder that tries is taken over, and ends before its
//    next step.
constexpr std::uint32_t Allowed = SCMP_ACT_ALLOW;
constexpr std::uint32_t Refused = SCMP_ACT_ERRNO(EPERM);
constexpr std::uint32_t Ended = SCMP_ACT_KILL_PROCESS;

struct ReleaseFilter {
    void operator()(void* filter) const { ::seccomp_release(filter); }
};
using Filter = std::unique_ptr<void, ReleaseFilter>;

class FilterRules {
public:
    explicit FilterRules(scmp_filter_ctx filter) : m_Filter(filter) {}

    void Add(std::uint32_t action, int call, std::initializer_list<scmp_arg_cmp> where = {})
    {
        int const result = ::seccomp_rule_add_array(m_Filter, action, call, static_cast<unsigned>(where.size()),
                                                    where.size() == 0 ? nullptr : where.begin());
        if (result < 0 && m_Error == 0) {
            m_Error = -result;
        }
    }
    // The first rule that could not be added, as an errno value; 0 for none.
    int Error() const { return m_Error; }

private:
    scmp_filter_ctx m_Filter;
    int m_Error = 0;
};

scmp_arg_cmp Fd(int fd) { return SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd)); }

void AddRules(FilterRules& rules)
{
    // The descriptors it was handed: the movie is read and sought, the
    // requests read, the answers written; nothing else.
    rules.Add(Allowed, SCMP_SYS(read), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(read), {Fd(RequestFd)});
    rules.Add(Allowed, SCMP_SYS(pread64), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(lseek), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(close));
#ifdef RUX_SANITIZED
    // The sanitizers' runtime learns whether memory can be read by writing
    // it into a pipe of its own (the undefined-behaviour check of an
    // object's type does so), looks at the signal stack as an exception is
    // thrown, yields in its locks, and writes its reports on standard error
    // (which goes nowhere), asking first whether that is a terminal.
    rules.Add(Allowed, SCMP_SYS(write));
    rules.Add(Allowed, SCMP_SYS(pipe2));
    rules.Add(Allowed, SCMP_SYS(sigaltstack));
    rules.Add(Allowed, SCMP_SYS(sched_yield));
    rules.Add(Refused, SCMP_SYS(ioctl));
#else
    rules.Add(Allowed, SCMP_SYS(write), {Fd(ReplyFd)});
    rules.Add(Refused, SCMP_SYS(write), {Fd(STDOUT_FILENO)});
    rules.Add(Refused, SCMP_SYS(write), {Fd(STDERR_FILENO)});
#endif

    // Private memory only: the picture memory is mapped before the filter,
    // and no shared mapping is made after it. (The address space's limit
    // counts every mapping, whatever its kind or protection.)
    rules.Add(Allowed, SCMP_SYS(mmap), {SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_TYPE, MAP_PRIVATE)});
    for (int const call : {SCMP_SYS(brk), SCMP_SYS(munmap), SCMP_SYS(mremap), SCMP_SYS(mprotect), SCMP_SYS(madvise)}) {
        rules.Add(Allowed, call);
    }

    // Threads of its own, which die with it: a clone without CLONE_THREAD
    // would be a process. glibc asks clone3 first, whose flags a filter
    // cannot read: told it is not there, it falls back to clone.
    scmp_datum_t const namespaces =
        CLONE_NEWNS | CLONE_NEWCGROUP | CLONE_NEWUTS | CLONE_NEWIPC | CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET;
    rules.Add(Allowed, SCMP_SYS(clone), {SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD | namespaces, CLONE_THREAD)});
    rules.Add(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    for (int const call : {SCMP_SYS(futex), SCMP_SYS(set_robust_list), SCMP_SYS(rseq), SCMP_SYS(sched_getaffinity),
                           SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigaction),
                           SCMP_SYS(rt_sigreturn)}) {
        rules.Add(Allowed, call);
    }
    // Signals only within itself (abort raises SIGABRT on its own thread).
    rules.Add(Allowed, SCMP_SYS(tgkill), {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid()))});

    for (int const call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(gettimeofday),
                           SCMP_SYS(exit), SCMP_SYS(exit_group)}) {
        rules.Add(Allowed, call);
    }

    for (int const call :
         {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(creat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(fstat),
          SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
          SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(prctl)}) {
        rules.Add(Refused, call);
    }
}

std::string InstallFilter()
{
    Filter const filter(::seccomp_init(Ended));
    if (!filter) {
        // The filter's action is offered only where the system has it.
        return Why("its system-call filter cannot be made", ::seccomp_api_get() < 3 ? ENOSYS : ENOMEM);
    }
    FilterRules rules(filter.get());
    AddRules(rules);
    if (rules.Error() != 0) {
        return Why("its system-call filter cannot be made", rules.Error());
    }
    if (int const result = ::seccomp_load(filter.get()); result < 0) {
        return Why("its system-call filter cannot be installed", -result);
    }
    return {};
}

} // namespace

std::string ConfineMovieDecoder()
{
    // A decoder ended by the filter dumps no core: that would be a file
    // made with what the movie put in its memory.
    if (!Limit(RLIMIT_CORE, 0)) {
        return Why("its core files cannot be turned off", errno);
    }
#ifndef RUX_SANITIZED
    // The address space, which counts every mapping: private, shared or
    // reserved, and the page tables they need. (A sanitizer build reserves
    // terabytes of shadow memory, which no such limit allows: the game
    // watches its resident size instead.)
    std::size_t const mapped = MappedBytes();
    if (mapped == 0 || !Limit(RLIMIT_AS, mapped + DecoderMemoryBytes)) {
        return Why("its memory limit cannot be set", mapped == 0 ? EIO : errno);
    }
#endif
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        return Why("it cannot give up gaining privileges", errno);
    }
    return InstallFilter();
}

} // namespace App
