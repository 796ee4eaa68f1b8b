// How busy the main thread of a headless run is: runs the real program on
// the sample game for ten seconds and prints the share of that time its main
// thread spent on a processor. The game thread does the game's work; an idle
// main thread should sleep.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

// User plus system time of the process's main thread, in clock ticks.
long long MainThreadTicks(pid_t pid)
{
    std::string const path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    std::ifstream in(path);
    std::string const stat((std::istreambuf_iterator<char>(in)), {});
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::vector<std::string> values((std::istream_iterator<std::string>(fields)), {});
    if (values.size() < 13) {
        return -1;
    }
    return std::stoll(values[11]) + std::stoll(values[12]); // utime, stime
}

} // namespace

int main(int argc, char** argv)
{
    double const seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    std::string const rux = RUX_PROGRAM;
    std::string docs = (std::filesystem::temp_directory_path() / "rux-bench-XXXXXX").string();
    if (mkdtemp(docs.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    std::vector<std::string> args{rux, "--headless", "--documents", docs};
    std::vector<char*> argvChild;
    for (auto& a : args) {
        argvChild.push_back(a.data());
    }
    argvChild.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    int const spawned = posix_spawn(&pid, rux.c_str(), &actions, nullptr, argvChild.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s could not be started\n", rux.c_str());
        return 1;
    }
    // The first second (start-up, the intro movie's opening) is left out.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long long const before = MainThreadTicks(pid);
    auto const start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    long long const after = MainThreadTicks(pid);
    double const wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ::kill(pid, SIGINT);
    int status = 0;
    ::waitpid(pid, &status, 0);
    std::filesystem::remove_all(docs);
    if (before < 0 || after < 0) {
        std::fprintf(stderr, "the main thread's times could not be read\n");
        return 1;
    }
    double const cpu = static_cast<double>(after - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::printf("headless main thread: %.2f s on a processor over %.1f s (%.1f%%); exit status %d\n", cpu, wall,
                100.0 * cpu / wall, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return 0;
}
