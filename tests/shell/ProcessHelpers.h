#pragma once

#include "support/SignalAction.h"

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

// Running the rux program from tests, and reading what it wrote.
namespace ShellTest {

namespace fs = std::filesystem;

inline std::string FindProgram(std::string const& name)
{
    char const* path = std::getenv("PATH");
    std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        std::size_t const end = std::min(dirs.find(':', start), dirs.size());
        fs::path const candidate = fs::path(dirs.substr(start, end - start)) / name;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate.string();
        }
        start = end + 1;
    }
    return {};
}

// Asks OutputTo for the child's standard error in the same file.
struct WithErrors {};

// Spawn actions that send a child's standard output to a file (/dev/null
// to keep a run's own lines out of the test's output).
class OutputTo {
public:
    explicit OutputTo(std::string const& path)
    {
        posix_spawn_file_actions_init(&m_Actions);
        posix_spawn_file_actions_addopen(&m_Actions, STDOUT_FILENO, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    // Standard error too, so that what a library prints as the process ends is seen.
    OutputTo(std::string const& path, WithErrors) : OutputTo(path)
    {
        posix_spawn_file_actions_adddup2(&m_Actions, STDOUT_FILENO, STDERR_FILENO);
    }
    ~OutputTo() { posix_spawn_file_actions_destroy(&m_Actions); }
    OutputTo(OutputTo const&) = delete;
    OutputTo& operator=(OutputTo const&) = delete;

    posix_spawn_file_actions_t const* Get() const { return &m_Actions; }

private:
    posix_spawn_file_actions_t m_Actions;
};

// Spawn attributes that start a program with the signals given at their
// default actions (this process may itself have been started with SIGHUP
// ignored, as under nohup), the signals given blocked, and, when asked, in
// a session of its own (whose controlling terminal is the first it opens).
class SpawnedSignals {
public:
    SpawnedSignals(std::vector<int> const& atDefault, std::vector<int> const& blocked = {}, bool newSession = false)
    {
        posix_spawnattr_init(&m_Attributes);
        sigset_t set;
        sigemptyset(&set);
        for (int const signal : atDefault) {
            sigaddset(&set, signal);
        }
        posix_spawnattr_setsigdefault(&m_Attributes, &set);
        sigemptyset(&set);
        for (int const signal : blocked) {
            sigaddset(&set, signal);
        }
        posix_spawnattr_setsigmask(&m_Attributes, &set);
        short const flags = POSIX_SPAWN_SETSIGDEF | (blocked.size() > 0 ? POSIX_SPAWN_SETSIGMASK : 0) |
                            (newSession ? POSIX_SPAWN_SETSID : 0);
        posix_spawnattr_setflags(&m_Attributes, flags);
    }
    ~SpawnedSignals() { posix_spawnattr_destroy(&m_Attributes); }
    SpawnedSignals(SpawnedSignals const&) = delete;
    SpawnedSignals& operator=(SpawnedSignals const&) = delete;

    posix_spawnattr_t const* Get() const { return &m_Attributes; }

private:
    posix_spawnattr_t m_Attributes;
};

// A child process started without a shell, ended by the destructor if it
// still runs.
class Child {
public:
    Child(std::vector<std::string> const& argv, std::vector<std::string> const& extraEnvironment,
          posix_spawn_file_actions_t const* actions = nullptr, posix_spawnattr_t const* attributes = nullptr)
    {
        std::vector<char*> args;
        for (auto const& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        // The extra entries stand in place of the test's own of those names:
        // a shell between the test and the program (a wrapper script) would
        // take the last of two entries of one name, the C library the first.
        std::vector<std::string> envStrings(extraEnvironment);
        auto const given = [&](std::string_view entry) {
            std::string_view const name = entry.substr(0, entry.find('=') + 1);
            return std::any_of(extraEnvironment.begin(), extraEnvironment.end(),
                               [&](std::string const& extra) { return extra.rfind(name, 0) == 0; });
        };
        for (char** e = environ; *e != nullptr; ++e) {
            if (!given(*e)) {
                envStrings.emplace_back(*e);
            }
        }
        std::vector<char*> env;
        for (auto& e : envStrings) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        if (posix_spawn(&m_Pid, args[0], actions, attributes, args.data(), env.data()) != 0) {
            m_Pid = -1;
        }
    }
    ~Child()
    {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGKILL);
            ::waitpid(m_Pid, nullptr, 0);
        }
    }
    Child(Child const&) = delete;
    Child& operator=(Child const&) = delete;

    bool Started() const { return m_Pid > 0; }
    pid_t Pid() const { return m_Pid; }
    // Whether it still runs; an ended child is left to Wait, which reports how it ended.
    bool Running() const
    {
        if (m_Pid <= 0) {
            return false;
        }
        siginfo_t info{};
        return ::waitid(P_PID, static_cast<id_t>(m_Pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == 0;
    }
    void Signal(int signal) const { ::kill(m_Pid, signal); }
    // Waits for the end (up to the timeout); the exit status, or -1.
    int Wait(std::chrono::seconds timeout)
    {
        auto const until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            rusage usage{};
            if (::wait4(m_Pid, &status, WNOHANG, &usage) == m_Pid) {
                m_Pid = -1;
                m_Spent = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

    // Once Wait has seen the end: the processor time it spent in all, its
    // threads' together, in seconds.
    double SpentSeconds() const { return m_Spent; }
    // While it runs: the same so far.
    double SpentSecondsSoFar() const
    {
        std::ifstream file("/proc/" + std::to_string(m_Pid) + "/stat");
        std::string text;
        std::getline(file, text);
        std::istringstream fields(text.substr(text.rfind(')') + 2)); // the name may hold anything
        std::string field;
        long ticks = 0;
        // From the state (the third field) on: the user and system times are the 14th and 15th.
        for (int at = 3; at <= 15 && fields >> field; ++at) {
            ticks += at >= 14 ? std::stol(field) : 0;
        }
        return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    static double Seconds(timeval const& time) { return static_cast<double>(time.tv_sec) + time.tv_usec * 1e-6; }

    pid_t m_Pid = -1;
    double m_Spent = 0.0;
};

// The signal ignored while the object lives, as a launcher may leave it to
// the programs it starts.
class IgnoredSignal : public TestSupport::SignalAction {
public:
    explicit IgnoredSignal(int signal) : SignalAction(signal, SIG_IGN) {}
};

// A pipe, both ends closed at the end of its scope unless closed before.
struct Pipe {
    Pipe() { ok = ::pipe2(fds, O_CLOEXEC) == 0; }
    ~Pipe()
    {
        CloseReader();
        CloseWriter();
    }
    Pipe(Pipe const&) = delete;
    Pipe& operator=(Pipe const&) = delete;
    void CloseReader() { Close(fds[0]); }
    void CloseWriter() { Close(fds[1]); }
    static void Close(int& fd)
    {
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
    }
    // Fills it through a description of its own that does not block, so that
    // the game's, shared with none, blocks on it.
    bool Fill() const
    {
        int const filler =
            ::open(("/proc/self/fd/" + std::to_string(fds[1])).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (filler < 0) {
            return false;
        }
        std::string const block(4096, 'x');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        while (::write(filler, "x", 1) > 0) {
        }
        bool const full = errno == EAGAIN;
        ::close(filler);
        return full;
    }

    bool ok = false;
    int fds[2] = {-1, -1};
};

// Whether the command runs here (exit status 0) with /bin/true appended:
// unshare, say, which a machine may refuse.
inline bool Runs(std::vector<std::string> command)
{
    if (::access(command.front().c_str(), X_OK) != 0) {
        return false;
    }
    command.push_back("/bin/true");
    Child run(command, {});
    return run.Started() && run.Wait(std::chrono::seconds(60)) == 0;
}

// Polls the condition until it holds or the timeout passes; a poll of 0
// spins, for a moment that must be caught as soon as it comes.
template <typename Condition>
inline bool WaitFor(Condition condition, std::chrono::seconds timeout,
                    std::chrono::milliseconds poll = std::chrono::milliseconds(20))
{
    auto const until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(poll);
    }
    return true;
}

// Runs the program in a forked child with the environment given (this
// process's when none is), once prepare has run in the child: prepare sets
// up what a spawn cannot (another user, file modes that bind root too) and
// ends the child with _exit where it cannot. The exit status, 128 + the
// signal that ended it, or -1 when it did not end in time (it is killed).
inline int RunForked(std::vector<std::string> argv, std::optional<std::vector<std::string>> environment,
                     std::function<void()> const& prepare, std::chrono::seconds timeout)
{
    std::vector<char*> args;
    for (std::string& argument : argv) {
        args.push_back(argument.data());
    }
    args.push_back(nullptr);
    if (!environment) {
        environment.emplace();
        for (char** entry = environ; *entry != nullptr; ++entry) {
            environment->emplace_back(*entry);
        }
    }
    std::vector<char*> env;
    for (std::string& entry : *environment) {
        env.push_back(entry.data());
    }
    env.push_back(nullptr);
    pid_t const child = ::fork();
    if (child == 0) {
        prepare();
        ::execve(args[0], args.data(), env.data());
        ::_exit(127);
    }
    if (child < 0) {
        return -1;
    }
    int status = 0;
    if (!WaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, timeout)) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether the process has the file open (one of its descriptors names it).
inline bool HoldsOpen(pid_t pid, fs::path const& file)
{
    std::error_code error;
    fs::path const wanted = fs::weakly_canonical(file, error);
    for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "fd", error), end; !error && it != end;
         it.increment(error)) {
        std::error_code gone; // a descriptor closed since the listing
        if (fs::read_symlink(it->path(), gone) == wanted) {
            return true;
        }
    }
    return false;
}

// Reads an 8-bit RGBA PNG into rows top-first.
inline std::vector<std::uint8_t> ReadPng(std::string const& path, int& width, int& height)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path);
    }
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr);
    width = static_cast<int>(image.width);
    height = static_cast<int>(image.height);
    return pixels;
}

// The screenshot file the program writes for that frame ("--screenshot DIR@K").
inline std::string FramePath(fs::path const& dir, int frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06d.png", frame);
    return (dir / name).string();
}

// The red, green and blue at (x, y) of that frame's screenshot, origin upper left.
inline std::array<int, 3> ColourAt(fs::path const& dir, int frame, int x, int y)
{
    int width = 0;
    int height = 0;
    auto const pixels = ReadPng(FramePath(dir, frame), width, height);
    if (x < 0 || y < 0 || x >= width || y >= height) {
        throw std::out_of_range("no pixel there in " + FramePath(dir, frame));
    }
    std::size_t const at = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

// Whether any pixel of the box (x0 <= x < x1, y0 <= y < y1, origin upper
// left) of that frame passes the test (red, green, blue).
template <typename Test>
bool AnyPixel(fs::path const& shots, int frame, int x0, int y0, int x1, int y1, Test test)
{
    int width = 0;
    int height = 0;
    auto const pixels = ReadPng(FramePath(shots, frame), width, height);
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, width); ++x) {
            std::uint8_t const* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x) * 4];
            if (test(p[0], p[1], p[2])) {
                return true;
            }
        }
    }
    return false;
}

// A bundle of links to the sample bundle's files, made in `into`, in which
// every level file is the named level's: the game starts on that level
// whichever its start level is, and every level change comes back to it.
inline fs::path BundleWhereEveryLevelIs(fs::path const& sample, fs::path const& into, std::string const& level)
{
    fs::create_directories(into / "Media/Levels");
    for (auto const& entry : fs::directory_iterator(sample / "Media")) {
        if (entry.path().filename() != "Levels") {
            fs::create_directory_symlink(entry.path(), into / "Media" / entry.path().filename());
        }
    }
    for (auto const& entry : fs::directory_iterator(sample / "Media/Levels")) {
        fs::create_symlink(sample / "Media/Levels" / (level + ".plevel"), into / "Media/Levels" / entry.path().filename());
    }
    return into;
}

inline std::string FileBytes(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A file or folder as the test sees it: its kind, and its bytes or entries.
inline std::string Snapshot(fs::path const& path)
{
    std::string shown = std::to_string(static_cast<int>(fs::symlink_status(path).type()));
    if (fs::is_regular_file(fs::symlink_status(path))) {
        shown += " " + FileBytes(path);
    } else if (fs::is_directory(fs::symlink_status(path))) {
        for (auto const& entry : fs::recursive_directory_iterator(path)) {
            shown += " " + entry.path().string();
        }
    }
    return shown;
}

// The frames of the --fps lines printed from the given offset on, but for
// the first, which may count frames from before.
inline int FramesCountedAfter(std::string const& printed, std::size_t offset)
{
    std::istringstream lines(offset < printed.size() ? printed.substr(offset) : "");
    std::string line;
    int counted = 0;
    bool first = true;
    while (std::getline(lines, line)) {
        if (line.rfind("fps: ", 0) == 0) {
            counted += first ? 0 : std::stoi(line.substr(5));
            first = false;
        }
    }
    return counted;
}

// The last line a run printed.
inline std::string LastLine(std::string const& printed)
{
    std::string const text = printed.substr(0, printed.find_last_not_of('\n') + 1);
    return text.substr(text.rfind('\n') + 1); // npos + 1 is 0: a single line
}

// Whether the process has a handler of its own for SIGINT and SIGTERM: the
// rux program installs it first thing in main.
inline bool QuitHandlerInstalled(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigCgt:", 0) == 0) {
            unsigned long long const caught = std::stoull(line.substr(7), nullptr, 16);
            auto const bit = [](int signal) { return 1ULL << (signal - 1); };
            return (caught & bit(SIGINT)) != 0 && (caught & bit(SIGTERM)) != 0;
        }
    }
    return false;
}

// Waits (spinning, so that a delay of 0 means microseconds) until main has
// begun, then sends the signal after the delay. Returns the exit status as
// Child::Wait does, or -2 when main never began.
inline int SignalAfterMainBegan(Child& game, std::chrono::milliseconds delay, int signal)
{
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!QuitHandlerInstalled(game.Pid())) {
        if (std::chrono::steady_clock::now() >= until) {
            return -2;
        }
    }
    std::this_thread::sleep_for(delay);
    game.Signal(signal);
    return game.Wait(std::chrono::seconds(60));
}

} // namespace ShellTest
