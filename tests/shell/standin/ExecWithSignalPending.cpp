// Starts a program with a signal already pending, as one sent to it while
// the system still loads it would be: the signal at its default action and
// blocked, sent to this process, and the program executed in its place (a
// blocked signal stays pending, and blocked, across execve). Whatever the
// machine's load, the signal came before the program's main began.
//   exec-with-signal-pending SIGNAL PROGRAM [ARGUMENT...]
#include <signal.h>
#include <unistd.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    int const signal = argc >= 3 ? std::atoi(argv[1]) : 0;
    sigset_t only;
    sigemptyset(&only);
    if (signal <= 0 || sigaddset(&only, signal) != 0 || ::signal(signal, SIG_DFL) == SIG_ERR ||
        ::sigprocmask(SIG_BLOCK, &only, nullptr) != 0 || ::kill(::getpid(), signal) != 0) {
        return 126;
    }
    sigset_t pending;
    if (::sigpending(&pending) != 0 || sigismember(&pending, signal) != 1) {
        return 126;
    }
    ::execv(argv[2], argv + 2);
    return 127;
}
