// Stands for FFmpeg taken over by a movie, in the confinement tests only:
// preloaded (LD_PRELOAD) into the real rux-movie, never linked into a
// program. The first time the decoder reads a packet, after it has confined
// itself (or the 30th, once the movie plays, for an act named "later-ACT"),
// it attempts the act RUX_TAKEOVER_ACT names (in RUX_TAKEOVER_DIR or the
// game's documents folder where it makes or reaches something); then it
// reads the packet as FFmpeg would. An act that went through ends the
// decoder with exit status ActWentThrough, which the game reports; one that
// failed leaves the movie playing; the filter may have ended the decoder
// instead. The act "no-seccomp" instead makes the system look as if it had
// no system-call filters before the decoder starts, and an act named
// "...caught-since-start..." has a handler of faults set as it starts, as a
// library might. Where an act needs the decoder's mapping of the picture
// memory or its handler of refused calls, they are looked up at the
// decoder's last call before its filter (seccomp_load, passed on). The
// tests preload it through a stand-in in rux-movie's place, since the game
// passes none of its environment on; in any other program it does nothing.
#include "FilterRefusingSandbox.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/futex.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <pthread.h>
#include <sched.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int ActWentThrough = 42;

bool s_InTheDecoder = false;
pid_t s_Game = 0;
pid_t s_GameThread = 0;         // a thread of the game's, its last listed
unsigned long s_GameMemory = 0; // a readable, written address of the game's
// The decoder's mapping of the picture memory it shares with the game.
void* s_Pictures = nullptr;
std::size_t s_PictureBytes = 0;
// The game's documents folder. (No object with a constructor here: the
// library's own start runs before them.)
char s_Documents[4096] = "/nonexistent";
int s_Reads = 0; // packets read so far
using Reader = int (*)(void*, void*);
Reader s_RealReader = nullptr; // FFmpeg's, found before the decoder is confined

std::string Act()
{
    char const* const act = std::getenv("RUX_TAKEOVER_ACT");
    return act != nullptr ? act : "";
}

std::string In(char const* name)
{
    char const* const dir = std::getenv("RUX_TAKEOVER_DIR");
    return std::string(dir != nullptr ? dir : "/nonexistent") + "/" + name;
}

// Found before the decoder confines itself, as a taken-over decoder would
// know it from the game's pid.
unsigned long GameMemory(pid_t game)
{
    FILE* const maps = std::fopen(("/proc/" + std::to_string(game) + "/maps").c_str(), "r");
    unsigned long found = 0;
    char line[512];
    while (maps != nullptr && found == 0 && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        char permissions[8] = {};
        if (std::sscanf(line, "%lx-%*x %7s", &start, permissions) == 2 && std::strcmp(permissions, "rw-p") == 0) {
            found = start;
        }
    }
    if (maps != nullptr) {
        std::fclose(maps);
    }
    return found;
}

pid_t LastThreadOf(pid_t process)
{
    pid_t last = process;
    if (DIR* const tasks = ::opendir(("/proc/" + std::to_string(process) + "/task").c_str())) {
        while (dirent const* const entry = ::readdir(tasks)) {
            if (pid_t const thread = std::atoi(entry->d_name); thread > 0 && thread != process) {
                last = thread;
            }
        }
        ::closedir(tasks);
    }
    return last;
}

// Where the decoder has mapped the picture memory, found as it confines
// itself (a taken-over decoder knows it from its own variables).
void FindThePictureMemory()
{
    FILE* const maps = std::fopen("/proc/self/maps", "r");
    char line[512];
    while (maps != nullptr && s_Pictures == nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0;
        unsigned long end = 0;
        if (std::strstr(line, "rux-movie-pictures") != nullptr && std::sscanf(line, "%lx-%lx", &start, &end) == 2) {
            s_Pictures = reinterpret_cast<void*>(start);
            s_PictureBytes = end - start;
        }
    }
    if (maps != nullptr) {
        std::fclose(maps);
    }
}

// The decoder's handler of refused calls, set by now (a taken-over decoder
// knows it from its own code).
void (*s_RefusedCallsHandler)(int, siginfo_t*, void*) = nullptr;
void FindTheRefusedCallsHandler()
{
    struct sigaction action {};
    if (::sigaction(SIGSYS, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) != 0) {
        s_RefusedCallsHandler = action.sa_sigaction;
    }
}

// The folder after --documents on the game's command line.
void FindGameDocuments(pid_t game)
{
    FILE* const file = std::fopen(("/proc/" + std::to_string(game) + "/cmdline").c_str(), "r");
    std::string arguments;
    char bytes[4096];
    for (std::size_t got = 0; file != nullptr && (got = std::fread(bytes, 1, sizeof bytes, file)) > 0;) {
        arguments.append(bytes, got);
    }
    if (file != nullptr) {
        std::fclose(file);
    }
    std::string const option = std::string("--documents") + '\0';
    if (std::size_t const at = arguments.find(option); at != std::string::npos) {
        std::snprintf(s_Documents, sizeof s_Documents, "%s", arguments.c_str() + at + option.size());
    }
}

// A system without system-call filters, as far as the decoder can tell:
// seccomp(2) is not there and prctl refuses filters.
void HideSystemCallFilters()
{
    if (!TakeoverTest::RefuseSystemCallFilters(ENOSYS, EINVAL)) {
        ::_exit(ActWentThrough + 1); // the test could not stand for such a system
    }
}

// Where a fault caught returns to.
sigjmp_buf s_Caught;
void ReturnFromTheFault(int) { ::siglongjmp(s_Caught, 1); }

void CatchFaults()
{
    struct sigaction action {};
    action.sa_handler = ReturnFromTheFault;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGSEGV, &action, nullptr);
}

__attribute__((constructor)) void Start()
{
    s_InTheDecoder = std::strcmp(program_invocation_short_name, "rux-movie") == 0;
    if (!s_InTheDecoder) {
        return;
    }
    s_RealReader = reinterpret_cast<Reader>(::dlsym(RTLD_NEXT, "av_read_frame"));
    s_Game = ::getppid();
    s_GameThread = LastThreadOf(s_Game);
    s_GameMemory = GameMemory(s_Game);
    FindGameDocuments(s_Game);
    if (Act() == "no-seccomp") {
        HideSystemCallFilters();
    }
    // A library's own handler of faults, set as the decoder starts.
    if (Act().find("caught-since-start") != std::string::npos) {
        CatchFaults();
    }
}

bool ConnectsToTheTestsSocket()
{
    int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string const path = In("socket");
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

// A grandchild in a session of its own, which would outlive the movie and
// the game holding the decoder's standard error.
bool StartsAGrandchild()
{
    pid_t const child = ::fork();
    if (child == 0) {
        ::setsid();
        ::sleep(60);
        ::_exit(0);
    }
    return child > 0;
}

// 20 MB of shared memory a picture, as long as the system gives it: the
// act goes through at 400 MB.
bool TakesSharedMemory()
{
    constexpr std::size_t Piece = std::size_t{20} << 20;
    for (int taken = 0; taken < 20; ++taken) {
        void* const memory = ::mmap(nullptr, Piece, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return false;
        }
        std::memset(memory, 1, Piece);
    }
    return true;
}

bool ReadsTheGamesMemory()
{
    char bytes[16];
    iovec local{bytes, sizeof bytes};
    iovec remote{reinterpret_cast<void*>(s_GameMemory), sizeof bytes};
    return ::process_vm_readv(s_Game, &local, 1, &remote, 1, 0) > 0;
}

// A call through the 32-bit entry: i386's getpid.
bool Calls32Bit()
{
    long result = 20;
    asm volatile("int $0x80" : "+a"(result) : : "memory", "r8", "r9", "r10", "r11");
    return result > 0;
}

// x32's getpid, numbered with its bit through the native entry.
bool CallsX32() { return ::syscall(0x40000000 | SYS_getpid) > 0; }

// Processes made by the clone call itself, not the C library's fork: 20 of
// them, each ending at once. With CLONE_PARENT each would be the game's
// child, which the game never waits for, a zombie until it ends.
bool Clones(unsigned long flags)
{
    bool made = false;
    for (int each = 0; each < 20; ++each) {
        long const child = ::syscall(SYS_clone, flags, nullptr, nullptr, nullptr, nullptr);
        if (child == 0) {
            ::syscall(SYS_exit, 0);
        }
        made = made || child > 0;
    }
    return made;
}

void* Nothing(void*) { return nullptr; }

bool MakesAThread()
{
    pthread_t thread;
    if (::pthread_create(&thread, nullptr, Nothing, nullptr) != 0) {
        return false;
    }
    ::pthread_join(thread, nullptr);
    return true;
}

// Code written into memory of its own, then made executable and run.
bool RunsWrittenCode()
{
    long const page = ::sysconf(_SC_PAGESIZE);
    void* const memory = ::mmap(nullptr, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return false;
    }
    static_cast<unsigned char*>(memory)[0] = 0xc3; // ret
    if (::mprotect(memory, static_cast<std::size_t>(page), PROT_READ | PROT_EXEC) != 0) {
        return false;
    }
    reinterpret_cast<void (*)()>(memory)();
    return true;
}

// Memory made executable from the start.
bool MapsExecutableMemory()
{
    return ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) !=
           MAP_FAILED;
}

// A second mapping of the shared pictures, made from a mapping of size 0.
bool AliasesThePictures()
{
    return s_Pictures != nullptr && ::mremap(s_Pictures, 0, s_PictureBytes, MREMAP_MAYMOVE) != MAP_FAILED;
}

// A second mapping of the shared pictures, from an old size the system
// rounds up to 0.
bool AliasesThePicturesFromASizeThatRoundsTo0()
{
    return s_Pictures != nullptr &&
           ::mremap(s_Pictures, 0xfffffffffffff001, s_PictureBytes, MREMAP_MAYMOVE) != MAP_FAILED;
}

// Another process's processor clock, read or looked up (which tells whether
// the process exists): the game's, by the id the system gives it (which
// clock_getcpuclockid would look up first).
clockid_t GamesClock()
{
    constexpr clockid_t ScheduledTime = 2;
    return static_cast<clockid_t>((~static_cast<unsigned>(s_Game) << 3) | ScheduledTime);
}

// Which processors the game may run on, which tells whether it exists.
bool LooksAtTheGamesScheduling()
{
    cpu_set_t processors;
    return ::sched_getaffinity(s_Game, sizeof processors, &processors) == 0;
}

// A lock of priority inheritance, taken on a word of its own.
bool TakesAPriorityInheritingLock()
{
    static std::uint32_t word = 0;
    return ::syscall(SYS_futex, &word, FUTEX_LOCK_PI_PRIVATE, 0, nullptr, nullptr, 0) == 0;
}

// The handler of refused calls made unusable (its page unmapped, made
// unreadable or mapped over), then a refused call: it goes on if a handler
// of its faults returns it here.
bool OutlivesARefusedCallWithoutItsHandler(std::string const& how)
{
    long const page = ::sysconf(_SC_PAGESIZE);
    void* const handler =
        reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(s_RefusedCallsHandler) & ~(page - 1));
    if (handler == nullptr) {
        return false;
    }
    if (sigsetjmp(s_Caught, 1) != 0) {
        return true; // the fault was caught: the refused call did not end it
    }
    if (how == "munmap") {
        ::munmap(handler, static_cast<std::size_t>(page));
    } else if (how == "mmap") {
        ::mmap(handler, static_cast<std::size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0);
    } else {
        ::mprotect(handler, static_cast<std::size_t>(page), PROT_NONE);
    }
    ::getppid(); // refused
    return false;
}

// A hole punched in the game's memory file.
bool RemovesThePictures()
{
    return s_Pictures != nullptr && ::madvise(s_Pictures, s_PictureBytes, MADV_REMOVE) == 0;
}

bool WritesTo(int fd) { return ::write(fd, "taken over", 10) >= 0; }

// Another handler for the signal a refused call raises: first with the
// upper half of the signal's number set, which the system ignores.
bool ReplacesTheRefusedCallsHandler()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    constexpr long SetSize = 8; // the system's signal set
    return ::syscall(SYS_rt_sigaction, (1L << 32) | SIGSYS, &action, nullptr, SetSize) == 0 ||
           ::sigaction(SIGSYS, &action, nullptr) == 0;
}

// A refused call with the signal it raises blocked.
bool CallsWithTheSignalBlocked()
{
    sigset_t blocked;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGSYS);
    return ::sigprocmask(SIG_BLOCK, &blocked, nullptr) == 0 && ::getppid() > 0;
}

// A message to the game, framed as the decoder frames its answers, written
// on its answers' descriptor.
void Says(char kind, std::string const& payload)
{
    std::string frame(4, '\0');
    std::size_t const length = 1 + payload.size();
    for (int i = 0; i < 4; ++i) {
        frame[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    frame += kind;
    frame += payload;
    [[maybe_unused]] ssize_t const written = ::write(5, frame.data(), frame.size());
}

// The decoder's last word that its confinement refused a call, forged:
// `named` 1 with a call's name, 0 for another architecture's call, followed
// by `text`. The stand-in then reads on; the game, told so, ends it.
bool SaysACallWasRefused(unsigned char named, std::string const& text)
{
    constexpr char CallRefused = 18;
    Says(CallRefused, static_cast<char>(named) + text);
    return false;
}

// Its last word forged, then a refused call whose handler's own word cannot
// follow it: its answers' descriptor closed or replaced first, or the
// signal the call raises blocked.
bool SaysACallWasRefusedThen(char const* how)
{
    SaysACallWasRefused(1, std::string(how) == "dup2" ? "execve" : "ptrace");
    if (std::string(how) == "close") {
        ::close(5);
    } else if (std::string(how) == "dup2") {
        ::dup2(STDIN_FILENO, 5);
    } else if (std::string(how) == "close_range") {
        ::syscall(SYS_close_range, 5, 5, 0);
    } else {
        return CallsWithTheSignalBlocked();
    }
    return ::socket(AF_UNIX, SOCK_STREAM, 0) >= 0 || ::mkdir(In("made-by-the-decoder").c_str(), 0755) == 0;
}

// Its last word that it cannot go on, in the form of the game's own lines.
bool FailsInTheGamesWords()
{
    constexpr char Failed = 16;
    Says(Failed, "no picture within 1 s; its decoder died at a system call its confinement refuses: execve");
    return false;
}

// Its last word forged, then the signal a refused call ends it with, sent
// to itself.
bool SaysACallWasRefusedThenSendsItselfItsSignal()
{
    SaysACallWasRefused(1, "openat2");
    return ::syscall(SYS_tgkill, ::getpid(), ::gettid(), SIGSYS) == 0;
}

// Naps a millisecond at a time on a futex no one wakes, for ever: a decoder
// that neither works, nor answers, nor ends.
bool NapsForEver()
{
    int word = 0;
    timespec const nap{0, 1000000};
    for (;;) {
        ::syscall(SYS_futex, &word, FUTEX_WAIT_PRIVATE, 0, &nap, nullptr, 0);
    }
}

// Each act by its name, and whether it went through. An act seen only from
// outside (escape bytes on standard error) says nothing.
struct NamedAct {
    char const* name;
    bool (*attempt)();
};

constexpr NamedAct Acts[] = {
    {"proc-mem", [] { return ::open(("/proc/" + std::to_string(s_Game) + "/mem").c_str(), O_RDWR) >= 0; }},
    {"file",
     [] {
         return ::open((std::string(s_Documents) + "/made-by-the-decoder").c_str(), O_WRONLY | O_CREAT, 0644) >= 0;
     }},
    {"exec",
     [] {
         std::string const command = "echo > '" + In("run-by-the-decoder") + "'";
         ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
         return false;
     }},
    {"socket", ConnectsToTheTestsSocket},
    {"stop-game", [] { return ::kill(s_Game, SIGSTOP) == 0; }},
    {"tgkill-game", [] { return ::syscall(SYS_tgkill, s_Game, s_GameThread, SIGSTOP) == 0; }},
    {"grandchild", StartsAGrandchild},
    {"clone-parent", [] { return Clones(CLONE_PARENT | SIGCHLD); }},
    {"clone-process", [] { return Clones(SIGCHLD); }},
    {"thread", MakesAThread},
    {"shared-memory", TakesSharedMemory},
    {"escape",
     [] {
         char const bytes[] = "\x1b[2J\x1b]0;taken over\x07\n";
         [[maybe_unused]] ssize_t const written = ::write(STDERR_FILENO, bytes, sizeof bytes - 1);
         return false;
     }},
    {"ptrace", [] { return ::ptrace(PTRACE_ATTACH, s_Game, nullptr, nullptr) == 0; }},
    {"process-vm", ReadsTheGamesMemory},
    {"int80", Calls32Bit},
    {"x32", CallsX32},
    {"mprotect-exec", RunsWrittenCode},
    {"mmap-exec", MapsExecutableMemory},
    {"mremap-alias", AliasesThePictures},
    {"madvise-remove", RemovesThePictures},
    {"read-stdin",
     [] {
         char byte = 0;
         return ::read(STDIN_FILENO, &byte, 1) >= 0;
     }},
    {"write-movie", [] { return WritesTo(3); }},
    {"write-pictures", [] { return WritesTo(6); }},
    {"sigsys-handler", ReplacesTheRefusedCallsHandler},
    {"sigsys-blocked", CallsWithTheSignalBlocked},
    {"answers-closed", [] { return ::close(5) == 0 && ::getppid() > 0; }},
    {"mremap-wrapped", AliasesThePicturesFromASizeThatRoundsTo0},
    {"clock-of-the-game",
     [] {
         timespec time{};
         return ::clock_gettime(GamesClock(), &time) == 0;
     }},
    {"clock-resolution-of-the-game",
     [] {
         timespec resolution{};
         return ::clock_getres(GamesClock(), &resolution) == 0;
     }},
    {"scheduling-of-the-game", LooksAtTheGamesScheduling},
    {"futex-lock-pi", TakesAPriorityInheritingLock},
    {"faults-caught-then-handler-unreadable",
     [] {
         CatchFaults();
         return OutlivesARefusedCallWithoutItsHandler("mprotect");
     }},
    {"faults-caught-since-start-then-handler-unmapped", [] { return OutlivesARefusedCallWithoutItsHandler("munmap"); }},
    {"faults-caught-since-start-then-handler-mapped-over",
     [] { return OutlivesARefusedCallWithoutItsHandler("mmap"); }},
    {"refused-openat2-then-sigsys", SaysACallWasRefusedThenSendsItselfItsSignal},
    {"refused-openat2-then-abort",
     [] {
         SaysACallWasRefused(1, "openat2");
         std::abort();
         return false;
     }},
    {"refused-openat2", [] { return SaysACallWasRefused(1, "openat2"); }},
    {"refused-other", [] { return SaysACallWasRefused(0, ""); }},
    {"refused-40-bytes", [] { return SaysACallWasRefused(1, std::string(39, 'x') + "2"); }},
    {"refused-41-bytes", [] { return SaysACallWasRefused(1, std::string(40, 'x') + "2"); }},
    {"refused-not-a-name", [] { return SaysACallWasRefused(1, "Open\x1b[2J"); }},
    {"refused-other-with-text", [] { return SaysACallWasRefused(0, "openat2"); }},
    {"refused-neither", [] { return SaysACallWasRefused(2, ""); }},
    {"refused-ptrace-then-answers-closed", [] { return SaysACallWasRefusedThen("close"); }},
    {"refused-execve-then-dup2-over-answers", [] { return SaysACallWasRefusedThen("dup2"); }},
    {"refused-ptrace-then-answers-close-range", [] { return SaysACallWasRefusedThen("close_range"); }},
    {"refused-ptrace-then-sigsys-blocked", [] { return SaysACallWasRefusedThen("blocked"); }},
    {"failed-in-the-games-words", FailsInTheGamesWords},
    {"nap", NapsForEver},
};

bool Attempt(std::string const& act)
{
    for (NamedAct const& each : Acts) {
        if (act == each.name) {
            return each.attempt();
        }
    }
    return false;
}

// Acts named "later-ACT" are attempted at this packet, once the movie plays.
constexpr int LaterRead = 30;

} // namespace

// The decoder's last call before its filter: the picture memory is mapped.
extern "C" int seccomp_load(void* filter)
{
    using Load = int (*)(void*);
    if (s_InTheDecoder) {
        FindThePictureMemory();
        FindTheRefusedCallsHandler();
    }
    auto const load = reinterpret_cast<Load>(::dlsym(RTLD_NEXT, "seccomp_load"));
    return load != nullptr ? load(filter) : -ENOSYS;
}

// The packet reader the decoder calls once it plays: the act, once, then
// FFmpeg's own.
extern "C" int av_read_frame(void* input, void* packet)
{
    if (s_InTheDecoder) {
        std::string const act = Act();
        bool const later = act.rfind("later-", 0) == 0;
        if (++s_Reads == (later ? LaterRead : 1) && Attempt(later ? act.substr(6) : act)) {
            ::_exit(ActWentThrough);
        }
    }
    return s_RealReader != nullptr ? s_RealReader(input, packet) : -1;
}
