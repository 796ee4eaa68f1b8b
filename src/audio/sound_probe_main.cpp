// rux-sound-probe GAME-PID: whether OpenAL Soft's default device opens,
// said by the exit status (0 when it does). The game runs it before its
// own first device (DefaultDeviceOpensInChild), since OpenAL Soft picks its
// output backend once per process and a backend that finds no card cannot
// be swapped out afterwards.
#include <AL/alc.h>

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

int main(int argc, char** argv)
{
    // It ends with the game however the game ends; a game that ended
    // before the request took effect is no longer its parent.
    if (argc != 2 || ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || std::to_string(::getppid()) != argv[1]) {
        return 1;
    }
    // Left open: the probe's end closes it, with nothing of OpenAL's own
    // ending run.
    ::_exit(alcOpenDevice(nullptr) != nullptr ? 0 : 1);
}
