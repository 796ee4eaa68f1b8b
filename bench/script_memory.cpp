// What an input script costs in memory: runs the real program headless on
// the sample game with scripts of one event, of a million key events, of key
// events up to the read cap (64 MiB, in frame order, written backwards, and
// all in frame 0) and of pointer moves up to it, each for a few frames (120, or the number
// given; then the program to run, to compare with another build's), and
// prints each run's peak resident memory (the kernel's count for the child,
// as VmHWM), what each event costs over the run of one event, and the
// seconds the run took. The other bounds keep a run within 150 MB.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr std::size_t ReadCap = std::size_t{64} << 20;

struct Run {
    long peakKilobytes = -1;
    double seconds = 0.0;
    int status = -1;
};

// The program headless on the sample with the script, its output dropped.
Run Play(std::string const& rux, fs::path const& script, fs::path const& documents, std::string const& frames)
{
    std::vector<std::string> args{rux,           "--headless", "--bundle", RUX_BUNDLE_DIR, "--documents",
                                  documents,     "--script",   script,     "--frames",     frames};
    std::vector<char*> argv;
    for (std::string& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    Run run;
    auto const start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    int const spawned = posix_spawn(&pid, rux.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return run;
    }
    int status = 0;
    struct rusage usage {};
    if (::wait4(pid, &status, 0, &usage) == pid) {
        run.peakKilobytes = usage.ru_maxrss;
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return run;
}

// Writes the lines line(i) gives, while they fit in maxBytes and i < maxLines;
// returns how many.
std::size_t WriteScript(fs::path const& file, std::size_t maxBytes, std::size_t maxLines,
                        std::function<std::string(std::size_t)> const& line)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (; lines < maxLines; ++lines) {
        std::string const text = line(lines);
        if (bytes + text.size() > maxBytes) {
            break;
        }
        out << text;
        bytes += text.size();
    }
    return lines;
}

// Key a pressed on even lines and let go on odd ones, two lines a frame.
std::string KeyLine(std::size_t frame, std::size_t i)
{
    return std::to_string(frame) + (i % 2 == 0 ? " key a down\n" : " key a up\n");
}

} // namespace

int main(int argc, char** argv)
{
    std::string const frames = argc > 1 ? argv[1] : "120";
    std::string const rux = argc > 2 ? argv[2] : RUX_PROGRAM;
    fs::path const dir = fs::temp_directory_path() / ("rux-bench-script-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Script {
        char const* name;
        std::size_t events;
    };
    std::vector<Script> scripts;
    scripts.push_back({"one event", WriteScript(dir / "one event", ReadCap, 1, [](std::size_t i) {
                           return KeyLine(i / 2, i);
                       })});
    scripts.push_back({"a million key events", WriteScript(dir / "a million key events", ReadCap, 1000000,
                                                          [](std::size_t i) { return KeyLine(i / 2, i); })});
    std::size_t const atCap = WriteScript(dir / "key events to the read cap", ReadCap, ReadCap,
                                          [](std::size_t i) { return KeyLine(i / 2, i); });
    scripts.push_back({"key events to the read cap", atCap});
    scripts.push_back({"key events to the read cap, written backwards",
                       WriteScript(dir / "key events to the read cap, written backwards", ReadCap, atCap,
                                   [atCap](std::size_t i) { return KeyLine((atCap - 1 - i) / 2, i); })});
    // A frame of millions of events: the shell hands it to the game a piece
    // at a time, so only the script and the game's own buffers grow with it.
    scripts.push_back({"key events to the read cap, all in frame 0",
                       WriteScript(dir / "key events to the read cap, all in frame 0", ReadCap, ReadCap,
                                   [](std::size_t i) { return KeyLine(0, i); })});
    scripts.push_back({"pointer moves to the read cap", WriteScript(dir / "pointer moves to the read cap", ReadCap,
                                                                    ReadCap, [](std::size_t i) {
                                                                        return std::to_string(i) + " pointer move " +
                                                                               std::to_string(i % 960) + " " +
                                                                               std::to_string(i % 640) + ".5\n";
                                                                    })});
    long baseline = -1;
    for (Script const& script : scripts) {
        fs::path const file = dir / script.name;
        Run const run = Play(rux, file, dir / "documents", frames);
        fs::remove_all(dir / "documents");
        if (run.peakKilobytes < 0 || run.status != 0) {
            std::printf("script memory: %s: the run failed (status %d)\n", script.name, run.status);
            continue;
        }
        if (baseline < 0) {
            baseline = run.peakKilobytes;
        }
        double const perEvent =
            script.events > 1 ? static_cast<double>(run.peakKilobytes - baseline) * 1024.0 / script.events : 0.0;
        std::printf("script memory: %s (%zu events, %.1f MB): peak %.1f MB, %.0f bytes an event over one event's "
                    "run, %.2f s for %s frames\n",
                    script.name, script.events, static_cast<double>(fs::file_size(file)) / 1e6,
                    static_cast<double>(run.peakKilobytes) * 1024.0 / 1e6, perEvent, run.seconds, frames.c_str());
    }
    fs::remove_all(dir);
    return 0;
}
