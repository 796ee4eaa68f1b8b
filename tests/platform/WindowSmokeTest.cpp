// Opens the real program's window on a virtual X server, lets it draw, sends
// it a quit and expects a clean exit.
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

std::string FindProgram(std::string const& name)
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

// A child process started without a shell, ended by the destructor if it
// still runs.
class Child {
public:
    Child(std::vector<std::string> const& argv, std::vector<std::string> const& extraEnvironment,
          posix_spawn_file_actions_t const* actions = nullptr)
    {
        std::vector<char*> args;
        for (auto const& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        std::vector<std::string> envStrings(extraEnvironment);
        for (char** e = environ; *e != nullptr; ++e) {
            envStrings.emplace_back(*e);
        }
        std::vector<char*> env;
        for (auto& e : envStrings) {
            env.push_back(e.data());
        }
        env.push_back(nullptr);
        if (posix_spawn(&m_Pid, args[0], actions, nullptr, args.data(), env.data()) != 0) {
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
    void Signal(int signal) const { ::kill(m_Pid, signal); }
    // Waits for the end (up to the timeout); the exit status, or -1.
    int Wait(std::chrono::seconds timeout)
    {
        auto const until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until) {
            int status = 0;
            if (::waitpid(m_Pid, &status, WNOHANG) == m_Pid) {
                m_Pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }

private:
    pid_t m_Pid = -1;
};

template <typename Condition>
bool WaitFor(Condition condition, std::chrono::seconds timeout)
{
    auto const until = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Reads the display number Xvfb picked and wrote to the pipe.
std::string ReadDisplay(int fd)
{
    std::string number;
    char c = 0;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        number.push_back(c);
    }
    return number;
}

TEST(WindowSmokeTest, TheWindowOpensDrawsFramesAndAQuitEndsItWithExitStatusZero)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh): "
                        "the window smoke test did not run";
    }
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    ASSERT_TRUE(fs::exists(rux)) << rux << " is not built";

    // Xvfb picks a free display number itself and writes it to the pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    Child server({xvfb, "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten", "tcp"}, {},
                 &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    ASSERT_TRUE(server.Started());
    std::string const display = ReadDisplay(fds[0]);
    ::close(fds[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start";

    TestSupport::TempDir dir;
    fs::create_directories(dir.Path() / "bundle");
    std::string const shots = dir.File("shots");
    Child game({rux, "--bundle", dir.File("bundle"), "--documents", dir.File("docs"), "--size", "480x320",
                "--screenshot", shots + "@10"},
               {"DISPLAY=:" + display});
    ASSERT_TRUE(game.Started());
    bool const drew = WaitFor([&] { return fs::exists(fs::path(shots) / "frame-000020.png"); }, std::chrono::seconds(60));
    game.Signal(SIGTERM);
    int const status = game.Wait(std::chrono::seconds(60));
    EXPECT_TRUE(drew) << "no frames were drawn in the window";
    EXPECT_EQ(status, 0);
    server.Signal(SIGTERM);
    server.Wait(std::chrono::seconds(20));
}

} // namespace
