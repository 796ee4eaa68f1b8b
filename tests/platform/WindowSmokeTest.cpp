// Opens the real program's window on a virtual X server, lets it draw, sends
// it a quit and expects a clean exit.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::WaitFor;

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
    // Under the sanitizers, the leak check stays off for the program: SDL and
    // its D-Bus and X11 helpers keep allocations until the process ends. The
    // shell's own code is leak-checked in process by the headless tests.
    char const* asan = std::getenv("ASAN_OPTIONS");
    std::string const asanOptions = std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":detect_leaks=0";
    Child game({rux, "--bundle", dir.File("bundle"), "--documents", dir.File("docs"), "--size", "480x320",
                "--screenshot", shots + "@10"},
               {"DISPLAY=:" + display, asanOptions});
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
