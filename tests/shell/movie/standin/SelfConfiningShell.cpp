// Stands for a decoder that confines itself, for the tests' scripts in
// rux-movie's place: named as their interpreter (#!THIS /bin/sh), it takes
// a system-call filter that allows everything, as the game's look from
// outside wants one, and runs the shell on the script. (The game started it
// unable to gain privileges, which a filter needs.)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/syscall.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    sock_fprog const program{1, &allow};
    if (argc < 2 || ::syscall(__NR_seccomp, SECCOMP_SET_MODE_FILTER, 0, &program) != 0) {
        return 126;
    }
    ::execv(argv[1], argv + 1);
    return 127;
}
