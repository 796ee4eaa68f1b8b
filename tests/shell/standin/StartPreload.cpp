// Stands for a library a player or launcher preloads into the game, in the
// start tests only (never linked into a program), whose constructor does
// what its variables say, in every process it is loaded into:
//  - RUX_PRELOAD_OPEN=FILE: opens FILE to append to and keeps it open, as
//    a library that logs to a file of its own does;
//  - RUX_PRELOAD_SLOW=FILE: creates FILE, then takes 2 s before it returns;
//  - RUX_PRELOAD_WORKER=FOLDER: starts a thread, named preload-worker, that
//    runs `exit 7` six times by system() and six times by popen() and
//    pclose(), then writes to FOLDER/worker-PID.txt (PID as the process
//    sees its own) how many of each returned the child's status, and stays;
//  - RUX_PRELOAD_RAN=FILE: appends a line to FILE, first of all, with the
//    number of the process it runs in, as the process sees its own, and the
//    program's name ("2 rux");
//  - RUX_PRELOAD_UNSET=1: takes LD_PRELOAD out of the environment, as a
//    library that keeps the programs started after it clean does;
//  - RUX_PRELOAD_REFUSE_EXEC=1: has every later execve and execveat of the
//    process fail with EPERM (a seccomp filter), as a container's profile
//    may.
//  - RUX_PRELOAD_SIGNALS=FILE: in the game's program (rux) alone, takes
//    SIGURG and SIGWINCH, which the game leaves at their defaults (ignored),
//    one at a time, each appending its number to FILE as a line; then
//    appends "ready".
#include "support/RefusedSystemCalls.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr int Rounds = 6;

bool ExitedWithSeven(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 7; }

void Work(std::string const& folder)
{
    int bySystem = 0;
    int byPopen = 0;
    for (int round = 0; round < Rounds; ++round) {
        bySystem += ExitedWithSeven(std::system("exit 7")) ? 1 : 0;
        std::FILE* const child = ::popen("exit 7", "r");
        byPopen += child != nullptr && ExitedWithSeven(::pclose(child)) ? 1 : 0;
    }
    std::string const file = folder + "/worker-" + std::to_string(::getpid()) + ".txt";
    std::string const partial = file + ".partial";
    if (std::FILE* const out = std::fopen(partial.c_str(), "w")) {
        std::fprintf(out, "system %d\npopen %d\n", bySystem, byPopen);
        std::fclose(out);
        std::rename(partial.c_str(), file.c_str());
    }
    for (;;) {
        ::pause();
    }
}

void RefuseExec()
{
    if (!TestSupport::RefuseSystemCalls(__NR_execve, __NR_execveat, EPERM)) {
        std::abort(); // the test would pass for the wrong reason
    }
}

int s_SignalRecord = -1;

extern "C" void RecordSignal(int signal)
{
    int const saved = errno;
    char const line[] = {static_cast<char>('0' + signal / 10), static_cast<char>('0' + signal % 10), '\n'};
    [[maybe_unused]] ssize_t const written = ::write(s_SignalRecord, line, sizeof line);
    errno = saved;
}

void RecordSignals(char const* file)
{
    if (std::strcmp(program_invocation_short_name, "rux") != 0) {
        return;
    }
    s_SignalRecord = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    struct sigaction record {};
    record.sa_handler = RecordSignal;
    sigemptyset(&record.sa_mask);
    sigaddset(&record.sa_mask, SIGURG);
    sigaddset(&record.sa_mask, SIGWINCH);
    record.sa_flags = SA_RESTART;
    if (s_SignalRecord < 0 || ::sigaction(SIGURG, &record, nullptr) != 0 ||
        ::sigaction(SIGWINCH, &record, nullptr) != 0 || ::write(s_SignalRecord, "ready\n", 6) != 6) {
        std::abort();
    }
}

__attribute__((constructor)) void Start()
{
    if (char const* const file = std::getenv("RUX_PRELOAD_RAN")) {
        std::string const line = std::to_string(::getpid()) + " " + program_invocation_short_name + "\n";
        int const ran = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (ran < 0 || ::write(ran, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            std::abort();
        }
        ::close(ran);
    }
    if (std::getenv("RUX_PRELOAD_UNSET") != nullptr) {
        ::unsetenv("LD_PRELOAD");
    }
    if (std::getenv("RUX_PRELOAD_REFUSE_EXEC") != nullptr) {
        RefuseExec();
    }
    if (char const* const file = std::getenv("RUX_PRELOAD_SIGNALS")) {
        RecordSignals(file);
    }
    if (char const* const file = std::getenv("RUX_PRELOAD_OPEN")) {
        ::open(file, O_WRONLY | O_CREAT | O_APPEND, 0644);
    }
    if (char const* const file = std::getenv("RUX_PRELOAD_SLOW")) {
        ::close(::open(file, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
        std::this_thread::sleep_for(std::chrono::seconds(2));
    }
    if (char const* const folder = std::getenv("RUX_PRELOAD_WORKER")) {
        std::thread worker([path = std::string(folder)] { Work(path); });
        ::pthread_setname_np(worker.native_handle(), "preload-worker");
        worker.detach();
    }
}

} // namespace
