// Stands for a library a player or launcher preloads into the game, in the
// start tests only (never linked into a program), whose constructor does
// what its variables say, in every process it is loaded into:
//  - RUX_PRELOAD_OPEN=FILE: opens FILE to append to and keeps it open, as
//    a library that logs to a file of its own does;
//  - RUX_PRELOAD_SLOW=FILE: creates FILE, then takes 2 s before it returns;
//  - RUX_PRELOAD_WORKER=FOLDER: starts a thread, named preload-worker, that
//    runs `exit 7` six times by system() and six times by popen() and
//    pclose(), then writes to FOLDER/worker-PID.txt (PID as the process
//    sees its own) how many of each returned the child's status, and stays.
#include <fcntl.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

__attribute__((constructor)) void Start()
{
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
