// Stands for a library a player preloads into the game, in the start tests
// only (never linked into a program), doing what RUX_GAME_PRELOAD_ACT says:
//  - "socket": opens and closes a local socket as it loads, as GameMode's
//    library speaks D-Bus, in whatever program it is loaded into;
//  - "hold-start": holds the thread that has just started the movie decoder
//    for a second before it goes on, as a busy machine may, and says so in
//    the file RUX_GAME_PRELOAD_HELD;
//  - "no-pidfd": puts the game under a filter that answers pidfd_open with
//    ENOSYS, as a kernel older than 5.3 or a sandbox's filter does.
#include <dlfcn.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Acts(char const* act)
{
    char const* const asked = std::getenv("RUX_GAME_PRELOAD_ACT");
    return asked != nullptr && std::strcmp(asked, act) == 0;
}

void RefusePidfds()
{
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog const filter{sizeof rules / sizeof rules[0], rules};
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        std::perror("the game's filter cannot be installed");
        std::_Exit(3);
    }
}

__attribute__((constructor)) void Load()
{
    if (Acts("no-pidfd")) {
        RefusePidfds(); // before the game has a thread
    }
    if (Acts("socket")) {
        int const fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

} // namespace

using Spawn = int (*)(pid_t*, char const*, posix_spawn_file_actions_t const*, posix_spawnattr_t const*,
                      char* const*, char* const*);

extern "C" int posix_spawn(pid_t* pid, char const* path, posix_spawn_file_actions_t const* actions,
                           posix_spawnattr_t const* attributes, char* const* argv, char* const* envp)
{
    static Spawn const real = reinterpret_cast<Spawn>(::dlsym(RTLD_NEXT, "posix_spawn"));
    int const result = real(pid, path, actions, attributes, argv, envp);
    char const* const name = std::strrchr(path, '/');
    if (Acts("hold-start") && std::strcmp(name != nullptr ? name + 1 : path, "rux-movie") == 0) {
        ::sleep(1);
        if (char const* const held = std::getenv("RUX_GAME_PRELOAD_HELD")) {
            if (std::FILE* const file = std::fopen(held, "w")) {
                std::fclose(file);
            }
        }
    }
    return result;
}
