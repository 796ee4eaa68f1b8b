#include "shell/movie/library/MovieConfinement.h"

#include "shell/movie/library/MovieMessages.h"

#include <linux/futex.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <seccomp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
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
//  - Allowed: what decoding needs, on the calling thread alone.
//  - Refused (EPERM): calls a library may make on a path of its own and
//    go on without: opening or looking at a file by name (a configuration,
//    a count of processors), a line on standard output or error (both go
//    nowhere), changing its own settings (naming a thread). Failing them
//    keeps an honest movie playing.
//  - Everything else, and every call of another architecture or ABI, ends
//    the decoder, whichever thread makes it: decoding never starts a thread,
//    a process or a program, opens a socket, signals or traces another
//    process, shares memory or makes it executable, so a decoder that tries
//    is taken over, and ends before its next step. The call traps into
//    SayWhyItEnds, which tells the game which call it was.
constexpr std::uint32_t Allowed = SCMP_ACT_ALLOW;
constexpr std::uint32_t Refused = SCMP_ACT_ERRNO(EPERM);
constexpr std::uint32_t Ended = SCMP_ACT_TRAP;

// The decoder's last word for each call the filter may end, framed before
// the filter is installed, so that the handler only writes it.
#ifdef __x86_64__
// x32's calls come through the native entry, numbered with this bit.
constexpr int OtherAbiBit = 0x40000000;
#else
constexpr int OtherAbiBit = 0;
#endif
constexpr int NumberedCalls = 1024; // past every x86-64 call's number
constexpr std::size_t MaxRefusalBytes = 4 + 1 + 1 + MaxCallNameBytes;
// The system's mark of a SIGSYS its filter raised (the kernel's
// SYS_SECCOMP, which the C library's headers do not name).
constexpr int RaisedByFilter = 1;

struct Refusal {
    std::size_t size = 0; // none when the call has no name
    char bytes[MaxRefusalBytes];
};
struct Refusals {
    std::uint32_t nativeArchitecture = 0;
    Refusal calls[NumberedCalls];
    Refusal otherArchitecture;
    // For a SIGSYS another process sent: its sender's id, the last 4 bytes,
    // is put in by the handler.
    Refusal sentFromOutside;
};
// Written once, before the filter; read only by the handler, which cannot
// be given anything.
Refusals s_Refusals;

void Put(Refusal& refusal, std::string const& frame)
{
    if (frame.size() <= sizeof refusal.bytes) {
        std::memcpy(refusal.bytes, frame.data(), frame.size());
        refusal.size = frame.size();
    }
}

void FrameRefusals()
{
    s_Refusals.nativeArchitecture = ::seccomp_arch_native();
    for (int call = 0; call < NumberedCalls; ++call) {
        std::unique_ptr<char, decltype(&std::free)> const name(
            ::seccomp_syscall_resolve_num_arch(SCMP_ARCH_NATIVE, call), &std::free);
        if (name && IsCallName(name.get())) {
            Put(s_Refusals.calls[call], Frame(Kind::CallRefused, PayloadWriter().U8(1).Text(name.get()).Bytes()));
        }
    }
    Put(s_Refusals.otherArchitecture, Frame(Kind::CallRefused, PayloadWriter().U8(0).Bytes()));
    Put(s_Refusals.sentFromOutside, Frame(Kind::SignalFromOutside, PayloadWriter().U32(0).Bytes()));
}

// The decoder's word for a SIGSYS that its filter did not raise: the
// sender's id, where the system names one (kill, tgkill, sigqueue; 0 for
// a process outside its pid namespace). Async-signal-safe.
Refusal SentFromOutside(siginfo_t const& info)
{
    bool const named = info.si_code == SI_USER || info.si_code == SI_TKILL || info.si_code == SI_QUEUE;
    auto const sender = static_cast<std::uint32_t>(named && info.si_pid > 0 ? info.si_pid : 0);
    Refusal said = s_Refusals.sentFromOutside;
    for (std::size_t byte = 0; byte < 4; ++byte) {
        said.bytes[said.size - 4 + byte] = static_cast<char>(sender >> (8 * byte));
    }
    return said;
}

// The decoder's word for a call its filter ended; none for a call it has
// no name for. Async-signal-safe.
Refusal const* RefusalOf(siginfo_t const& info)
{
    int const call = info.si_syscall;
    if (info.si_arch != s_Refusals.nativeArchitecture || (call & OtherAbiBit) != 0) {
        return &s_Refusals.otherArchitecture;
    }
    return call >= 0 && call < NumberedCalls ? &s_Refusals.calls[call] : nullptr;
}

// Runs in place of a call the filter ends, on the thread that made it: says
// which call it was in one write, then ends the decoder by SIGSYS, whose
// action is the default again (SA_RESETHAND), so it ends even if the word
// is lost. The filter ends that signal's sending too (it lets the decoder
// send itself SIGABRT only), so SIGSYS is what the system ends it with.
// Another process may send it SIGSYS too: the system marks the filter's
// own (RaisedByFilter), and for any other the decoder names the sender
// instead of a call, and ends of it all the same. Async-signal-safe.
void SayWhyItEnds(int, siginfo_t* info, void*)
{
    bool const filtered = info->si_code == RaisedByFilter;
    Refusal const fromOutside = filtered ? Refusal{} : SentFromOutside(*info);
    Refusal const* const said = filtered ? RefusalOf(*info) : &fromOutside;
    if (said != nullptr && said->size > 0) {
        [[maybe_unused]] ssize_t const written = ::write(ReplyFd, said->bytes, said->size);
    }
    ::tgkill(::getpid(), ::gettid(), SIGSYS);
    ::_exit(128 + SIGSYS); // not reached: the signal ends it first
}

// The signals a fault raises, among them a SIGSYS that cannot be handled
// (its handler's page unmapped, or its stack): none is caught once the
// decoder is confined, whatever a library (or a sanitizer's runtime) set
// before, so that a refused call ends the decoder one way or another. (Its
// output goes nowhere: a sanitizer's report of the fault would be lost.)
std::string UncatchFaults()
{
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigemptyset(&action.sa_mask);
    for (int const fault : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP}) {
        if (::sigaction(fault, &action, nullptr) != 0) {
            return Why("its faults cannot be left uncaught", errno);
        }
    }
    return {};
}

std::string CatchRefusedCalls()
{
    if (std::string const why = UncatchFaults(); !why.empty()) {
        return why;
    }
    FrameRefusals();
    struct sigaction action {};
    action.sa_sigaction = SayWhyItEnds;
    // Not blocked while it runs, and the default once it does: its own
    // SIGSYS ends the decoder. (A SIGSYS blocked or ignored when a call is
    // ended is given its default action by the system.)
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_RESETHAND;
    ::sigemptyset(&action.sa_mask);
    if (::sigaction(SIGSYS, &action, nullptr) != 0) {
        return Why("its refused calls cannot be caught", errno);
    }
    return {};
}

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
        Note(result);
    }
    void Set(scmp_filter_attr attribute, std::uint32_t value) { Note(::seccomp_attr_set(m_Filter, attribute, value)); }
    // The first rule that could not be added, as an errno value; 0 for none.
    int Error() const { return m_Error; }

private:
    void Note(int result)
    {
        if (result < 0 && m_Error == 0) {
            m_Error = -result;
        }
    }

    scmp_filter_ctx m_Filter;
    int m_Error = 0;
};

// Comparisons of a whole 64-bit argument, so that a value the system reads
// only the lower half of (a descriptor, a signal, an advice) cannot pass
// for another.
scmp_arg_cmp Fd(int fd) { return SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(fd)); }
scmp_arg_cmp Without(unsigned argument, scmp_datum_t bits)
{
    return {argument, SCMP_CMP_MASKED_EQ, bits, 0};
}

void AddFileRules(FilterRules& rules)
{
    // The descriptors it was handed: the movie is read and sought, the
    // requests read, the answers written; nothing else.
    rules.Add(Allowed, SCMP_SYS(read), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(read), {Fd(RequestFd)});
    rules.Add(Allowed, SCMP_SYS(pread64), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(lseek), {Fd(MovieFileFd)});
    rules.Add(Allowed, SCMP_SYS(close));
    rules.Add(Allowed, SCMP_SYS(write), {Fd(ReplyFd)});
#ifdef RUX_SANITIZED
    // The sanitizers' runtime learns whether memory can be read by writing
    // it into a pipe of its own (the undefined-behaviour check of an
    // object's type does so; the pipe's descriptors come after those the
    // decoder was handed), looks at the signal stack as an exception is
    // thrown, yields in its locks, and writes its reports on standard error
    // (which goes nowhere), asking first whether that is a terminal.
    rules.Add(Allowed, SCMP_SYS(write), {Fd(STDERR_FILENO)});
    rules.Add(Allowed, SCMP_SYS(write), {Fd(PictureMemoryFd + 1)});
    for (scmp_datum_t block = 8; block < 1024; block *= 2) {
        rules.Add(Allowed, SCMP_SYS(write), {SCMP_A0(SCMP_CMP_MASKED_EQ, ~(block - 1), block)});
    }
    rules.Add(Allowed, SCMP_SYS(pipe2));
    rules.Add(Allowed, SCMP_SYS(sigaltstack));
    rules.Add(Allowed, SCMP_SYS(sched_yield));
    rules.Add(Refused, SCMP_SYS(ioctl));
#else
    rules.Add(Refused, SCMP_SYS(write), {Fd(STDERR_FILENO)});
#endif
    rules.Add(Refused, SCMP_SYS(write), {Fd(STDOUT_FILENO)});

    for (int const call :
         {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(creat), SCMP_SYS(stat), SCMP_SYS(lstat), SCMP_SYS(fstat),
          SCMP_SYS(newfstatat), SCMP_SYS(statx), SCMP_SYS(access), SCMP_SYS(faccessat), SCMP_SYS(faccessat2),
          SCMP_SYS(readlink), SCMP_SYS(readlinkat), SCMP_SYS(prctl)}) {
        rules.Add(Refused, call);
    }
}

// The user address space's bits: no mapping of the decoder's is larger.
constexpr unsigned AddressBits = 47;

void AddMemoryRules(FilterRules& rules)
{
    // Private memory only, never executable: the picture memory is mapped
    // before the filter, and no shared mapping, no alias of it and no new
    // code is made after it. (The address space's limit counts every
    // mapping, whatever its kind or protection.)
    rules.Add(Allowed, SCMP_SYS(mmap), {Without(2, PROT_EXEC), SCMP_A3(SCMP_CMP_MASKED_EQ, MAP_TYPE, MAP_PRIVATE)});
    rules.Add(Allowed, SCMP_SYS(mprotect), {Without(2, PROT_EXEC)});
    // A move makes an alias of shared memory from an old size of 0, as the
    // system rounds it up to whole pages: so the old size is one it rounds
    // to 1 page or more, within the address space (a size within a page of
    // 2^64 rounds to 0). A rule compares an argument once: one rule for
    // each highest bit of the size.
    for (unsigned bit = 0; bit < AddressBits; ++bit) {
        scmp_datum_t const highest = scmp_datum_t{1} << bit;
        rules.Add(Allowed, SCMP_SYS(mremap),
                  {SCMP_A1(SCMP_CMP_MASKED_EQ, ~(highest - 1), highest), Without(3, MREMAP_FIXED | MREMAP_DONTUNMAP)});
    }
    rules.Add(Allowed, SCMP_SYS(brk));
    rules.Add(Allowed, SCMP_SYS(munmap));
#ifdef RUX_SANITIZED
    // The sanitizers' allocator gives back the pages of what it frees and
    // keeps its shadow memory out of huge pages and core files: advice that
    // reaches only the decoder's own view of its memory, never the pictures
    // it shares. (Decoding itself gives none.)
    for (int const advice : {MADV_DONTNEED, MADV_NOHUGEPAGE, MADV_DONTDUMP}) {
        rules.Add(Allowed, SCMP_SYS(madvise), {SCMP_A2(SCMP_CMP_EQ, static_cast<scmp_datum_t>(advice))});
    }
#endif
}

void AddProcessRules(FilterRules& rules)
{
    // One thread, its own: no clone of any kind, no signal to another thread
    // or process and none but SIGABRT to itself (abort raises it on its own
    // thread), no change of any signal's action (no handler may catch the
    // fault a disabled handler of refused calls raises), no scheduling look
    // at another process, and no clock of another process (they are named
    // by negative ids) or of a device: only the system's clocks and the
    // decoder's own processor time. Each compared whole, as the system reads
    // only the lower half of an id.
    rules.Add(Allowed, SCMP_SYS(tgkill),
              {SCMP_A0(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::getpid())),
               SCMP_A1(SCMP_CMP_EQ, static_cast<scmp_datum_t>(::gettid())),
               SCMP_A2(SCMP_CMP_EQ, static_cast<scmp_datum_t>(SIGABRT))});
    rules.Add(Allowed, SCMP_SYS(sched_getaffinity), {SCMP_A0(SCMP_CMP_EQ, 0)});
    for (int const call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres)}) {
        rules.Add(Allowed, call, {SCMP_A0(SCMP_CMP_LE, static_cast<scmp_datum_t>(CLOCK_TAI))});
    }
    // Waits and wakes on its own words, none of priority inheritance, which
    // decoding never asks for.
    for (int const operation : {FUTEX_WAIT, FUTEX_WAKE, FUTEX_WAIT_BITSET, FUTEX_WAKE_BITSET}) {
        rules.Add(Allowed, SCMP_SYS(futex),
                  {SCMP_A1(SCMP_CMP_MASKED_EQ, ~scmp_datum_t{FUTEX_PRIVATE_FLAG | FUTEX_CLOCK_REALTIME},
                           static_cast<scmp_datum_t>(operation))});
    }
    for (int const call : {SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn),
                           SCMP_SYS(gettimeofday), SCMP_SYS(exit), SCMP_SYS(exit_group)}) {
        rules.Add(Allowed, call);
    }
}

void AddSystemQueryRules(FilterRules& rules)
{
    // The system's memory, swap and load totals, which the C library asks
    // on its own paths: its sort asks for the memory's size before it takes
    // a buffer (FFmpeg sorts a movie's chapters so), and reads what it is
    // given even where the call fails, so failing it is no answer. The
    // totals are the whole machine's, nothing of the game's or another
    // process's, and the call only writes into the decoder's own memory.
    rules.Add(Allowed, SCMP_SYS(sysinfo));
}

// Why the system lets the decoder install no filter at all, in its own
// word and what that means; empty where it may (or cannot tell: the
// filter's installation then says why it fails).
std::string WhyNoFilters()
{
    std::uint32_t const trap = SECCOMP_RET_TRAP;
    if (::syscall(SYS_seccomp, SECCOMP_GET_ACTION_AVAIL, 0, &trap) == 0) {
        return {};
    }
    int const error = errno;
    char const* meaning = nullptr;
    if (error == EPERM || error == EACCES) {
        meaning = "the sandbox the game runs in forbids system-call filters";
    } else if (error == ENOSYS) {
        meaning = "this system, or the sandbox the game runs in, has no system-call filters";
    } else {
        return {};
    }
    return Why("its system-call filter cannot be installed", error) + ": " + meaning +
           ", so movies cannot be played safely";
}

std::string InstallFilter()
{
    if (std::string const why = WhyNoFilters(); !why.empty()) {
        return why;
    }
    Filter const filter(::seccomp_init(Ended));
    if (!filter) {
        return Why("its system-call filter cannot be made", ENOMEM);
    }
    FilterRules rules(filter.get());
    // Another architecture's or ABI's call is ended as any other, and the
    // filter holds in every thread.
    rules.Set(SCMP_FLTATR_ACT_BADARCH, Ended);
    rules.Set(SCMP_FLTATR_CTL_TSYNC, 1);
    AddFileRules(rules);
    AddMemoryRules(rules);
    AddProcessRules(rules);
    AddSystemQueryRules(rules);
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
    if (std::string const why = CatchRefusedCalls(); !why.empty()) {
        return why;
    }
    return InstallFilter();
}

} // namespace App
