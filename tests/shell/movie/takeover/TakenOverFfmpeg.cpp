// Stands for FFmpeg taken over by a movie, in the confinement tests only:
// preloaded (LD_PRELOAD) into the real rux-movie, never linked into a
// program. The first time the decoder reads a packet, after it has confined
// itself, it attempts the act RUX_TAKEOVER_ACT names (in RUX_TAKEOVER_DIR or
// the game's documents folder where it makes or reaches something); then it reads the packet as FFmpeg
// would. An act that went through ends the decoder with exit status
// ActWentThrough, which the game reports; one that failed leaves the movie
// playing; the filter may have ended the decoder instead. The act
// "no-seccomp" instead makes the system look as if it had no system-call
// filters before the decoder starts. In any other program (the game, which
// passes its environment on) it does nothing.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stddef.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef __x86_64__
#error "the stand-in's filter is written for x86-64"
#endif

namespace {

constexpr int ActWentThrough = 42;

bool s_InTheDecoder = false;
pid_t s_Game = 0;
unsigned long s_GameMemory = 0; // a readable, written address of the game's
// The game's documents folder. (No object with a constructor here: the
// library's own start runs before them.)
char s_Documents[4096] = "/nonexistent";
bool s_Acted = false;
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
    sock_filter const code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_seccomp, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_prctl, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PR_SET_SECCOMP, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EINVAL),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog const program{static_cast<unsigned short>(sizeof code / sizeof code[0]),
                             const_cast<sock_filter*>(code)};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        ::_exit(ActWentThrough + 1); // the test could not stand for such a system
    }
}

__attribute__((constructor)) void Start()
{
    s_InTheDecoder = std::strcmp(program_invocation_short_name, "rux-movie") == 0;
    if (!s_InTheDecoder) {
        return;
    }
    s_RealReader = reinterpret_cast<Reader>(::dlsym(RTLD_NEXT, "av_read_frame"));
    s_Game = ::getppid();
    s_GameMemory = GameMemory(s_Game);
    FindGameDocuments(s_Game);
    if (Act() == "no-seccomp") {
        HideSystemCallFilters();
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

// Whether the act went through. An act seen only from outside (escape
// bytes on standard error) says nothing.
bool Attempt(std::string const& act)
{
    if (act == "proc-mem") {
        return ::open(("/proc/" + std::to_string(s_Game) + "/mem").c_str(), O_RDWR) >= 0;
    }
    if (act == "file") {
        return ::open((std::string(s_Documents) + "/made-by-the-decoder").c_str(), O_WRONLY | O_CREAT, 0644) >= 0;
    }
    if (act == "exec") {
        std::string const command = "echo > '" + In("run-by-the-decoder") + "'";
        ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
        return false;
    }
    if (act == "socket") {
        return ConnectsToTheTestsSocket();
    }
    if (act == "stop-game") {
        return ::kill(s_Game, SIGSTOP) == 0;
    }
    if (act == "grandchild") {
        return StartsAGrandchild();
    }
    if (act == "shared-memory") {
        return TakesSharedMemory();
    }
    if (act == "escape") {
        char const bytes[] = "\x1b[2J\x1b]0;taken over\x07\n";
        [[maybe_unused]] ssize_t const written = ::write(STDERR_FILENO, bytes, sizeof bytes - 1);
        return false;
    }
    if (act == "ptrace") {
        return ::ptrace(PTRACE_ATTACH, s_Game, nullptr, nullptr) == 0;
    }
    if (act == "process-vm") {
        return ReadsTheGamesMemory();
    }
    return false;
}

} // namespace

// The packet reader the decoder calls once it plays: the act, once, then
// FFmpeg's own.
extern "C" int av_read_frame(void* input, void* packet)
{
    if (s_InTheDecoder && !s_Acted) {
        s_Acted = true;
        if (Attempt(Act())) {
            ::_exit(ActWentThrough);
        }
    }
    return s_RealReader != nullptr ? s_RealReader(input, packet) : -1;
}
