// Stands for a library or tool a player preloads into the game, in the
// children tests only (never linked into a program), doing what its
// variables say:
//  - RUX_PRELOAD_PROBE_SIGNALS=FILE: the sound probe, as it opens the
//    default device in its fork of the game, writes the signal lines of its
//    /proc status (SigBlk, SigIgn, SigCgt) to FILE;
//  - RUX_PRELOAD_WAITS=FILE: once the game has its sound (its first
//    context), a thread of the library's starts children of its own and
//    waits for each by its number, as popen/pclose (at once, and 300 ms
//    late) and a fork with waitpid do (at once, 300 ms after it ended, and
//    blocking while it runs), six times each, then writes to FILE one line per kind: its name and how
//    many of the statuses were as the child ended them.
#include <AL/alc.h>
#include <dlfcn.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int Rounds = 6;

// The fork's status was as its child ended it: exit status 5.
bool ExitedWithFive(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 5; }

// Closed `late` after it started, as a tool that reads the output at its
// own pace closes it.
int ByPopen(std::chrono::milliseconds late)
{
    int kept = 0;
    for (int round = 0; round < Rounds; ++round) {
        std::FILE* const child = ::popen("exit 5", "r");
        std::this_thread::sleep_for(late);
        kept += child != nullptr && ExitedWithFive(::pclose(child)) ? 1 : 0;
    }
    return kept;
}

// A child that ends after `runs`, waited for `late` after it started.
int ByWaitpid(std::chrono::milliseconds runs, std::chrono::milliseconds late)
{
    int kept = 0;
    for (int round = 0; round < Rounds; ++round) {
        pid_t const child = ::fork();
        if (child == 0) {
            std::this_thread::sleep_for(runs);
            ::_exit(5);
        }
        std::this_thread::sleep_for(late);
        int status = 0;
        kept += child > 0 && ::waitpid(child, &status, 0) == child && ExitedWithFive(status) ? 1 : 0;
    }
    return kept;
}

void WaitForOwnChildren(std::string const& file)
{
    using std::chrono::milliseconds;
    std::string const lines =
        "popen " + std::to_string(ByPopen(milliseconds(0))) + "\n" + "popen-closed-after-300ms " +
        std::to_string(ByPopen(milliseconds(300))) + "\n" + "at-once " +
        std::to_string(ByWaitpid(milliseconds(0), milliseconds(0))) + "\n" + "after-300ms " +
        std::to_string(ByWaitpid(milliseconds(0), milliseconds(300))) + "\n" + "blocking " +
        std::to_string(ByWaitpid(milliseconds(300), milliseconds(0))) + "\n";
    std::string const partial = file + ".partial";
    if (std::FILE* const out = std::fopen(partial.c_str(), "w")) {
        std::fputs(lines.c_str(), out);
        std::fclose(out);
        std::rename(partial.c_str(), file.c_str());
    }
}

// The signal lines of this process's status, to the file.
void WriteSignals(char const* file)
{
    std::FILE* const status = std::fopen("/proc/self/status", "r");
    std::FILE* const out = std::fopen(file, "w");
    char line[256];
    while (status != nullptr && out != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        if (std::strncmp(line, "SigBlk:", 7) == 0 || std::strncmp(line, "SigIgn:", 7) == 0 ||
            std::strncmp(line, "SigCgt:", 7) == 0) {
            std::fputs(line, out);
        }
    }
    if (out != nullptr) {
        std::fclose(out);
    }
    if (status != nullptr) {
        std::fclose(status);
    }
}

} // namespace

// Only the probe opens a device from a fork that sets itself to die with
// the game; the game itself opens one after it, from a thread that has no
// parent-death signal.
extern "C" ALCdevice* alcOpenDevice(ALCchar const* name)
{
    using Open = ALCdevice* (*)(ALCchar const*);
    static Open const real = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "alcOpenDevice"));
    char const* const file = std::getenv("RUX_PRELOAD_PROBE_SIGNALS");
    int dying = 0;
    if (file != nullptr && ::prctl(PR_GET_PDEATHSIG, &dying) == 0 && dying == SIGKILL) {
        WriteSignals(file);
    }
    return real(name);
}

extern "C" ALCcontext* alcCreateContext(ALCdevice* device, ALCint const* attributes)
{
    using Create = ALCcontext* (*)(ALCdevice*, ALCint const*);
    static Create const real = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "alcCreateContext"));
    static bool started = false;
    if (char const* const file = std::getenv("RUX_PRELOAD_WAITS"); file != nullptr && !started) {
        started = true;
        std::thread([path = std::string(file)] { WaitForOwnChildren(path); }).detach();
    }
    return real(device, attributes);
}
