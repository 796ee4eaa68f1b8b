// The window's connection to its display closed from outside, under a real
// SDL window with an OpenGL ES context on a virtual X server.
#include "shell/SDLGLView.h"
#include "shell/X11WindowWatch.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// The CPU time the calling thread has used, in seconds.
double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Swaps after the break return at once, and Xlib's report of the break is
// taken as the display's loss rather than ending the process, in the call
// that found it (where SDL goes on to make requests of its own) too. Run in
// a child process, which ends as the break leaves it. A swap takes
// milliseconds; one that spins on the broken connection takes seconds of
// the thread's own work, and one that never returns is ended by the alarm.
TEST(X11WindowWatchTest, ABrokenConnectionEndsNoCallAndIsTakenAsTheDisplaysLoss)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    ShellTest::VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    std::string const name = ":" + display.Display();
    EXPECT_EXIT(
        {
            ::alarm(120);
            ::setenv("DISPLAY", name.c_str(), 1);
            App::InstallX11ErrorHandler();
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                std::_Exit(4);
            }
            App::SDLGLView::SetContextAttributes();
            SDL_Window* const window = SDL_CreateWindow("Rux", 0, 0, 480, 320, SDL_WINDOW_OPENGL);
            if (window == nullptr) {
                std::_Exit(5);
            }
            App::WatchX11Window(window);
            App::SDLGLView view(window);
            view.SetCurrent();
            glClear(GL_COLOR_BUFFER_BIT);
            view.Present();
            {
                ShellTest::OutsideClient const outside(display.Display());
                outside.KillClientOf(outside.GameWindow());
            }
            // The first swap's write finds the connection closed; the second
            // begins on a connection known to be broken.
            double const before = ThreadSeconds();
            view.Present();
            view.Present();
            if (ThreadSeconds() - before > 5.0) {
                std::_Exit(6);
            }
            SDL_PumpEvents(); // where Xlib reads of the break
            std::_Exit(App::IsX11DisplayLost() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// The handler exists so that the programs the game starts (its box program,
// xdg-open) do not inherit SIGPIPE ignored, as ignoring it would pass on:
// one started after it is installed has SIGPIPE at its default.
TEST(X11WindowWatchTest, AProgramStartedAfterTheHandlerHasSigpipeAtItsDefault)
{
    std::string const cat = ShellTest::FindProgram("cat");
    ASSERT_FALSE(cat.empty());
    EXPECT_EXIT(
        {
            ::alarm(120);
            App::InstallX11ErrorHandler();
            int ends[2];
            if (::pipe(ends) != 0) {
                std::_Exit(4);
            }
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
            ShellTest::Child program({cat, "/proc/self/status"}, {}, &actions);
            ::close(ends[1]);
            std::string status;
            char buffer[4096];
            for (ssize_t got = 0; (got = ::read(ends[0], buffer, sizeof buffer)) > 0;) {
                status.append(buffer, static_cast<std::size_t>(got));
            }
            std::size_t const at = status.find("SigIgn:");
            if (at == std::string::npos) {
                std::_Exit(5);
            }
            unsigned long long const ignored = std::strtoull(status.c_str() + at + 7, nullptr, 16);
            std::_Exit((ignored & (1ULL << (SIGPIPE - 1))) == 0 ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// A write to a broken connection fails with EPIPE instead of ending the
// process by SIGPIPE, which would come before anyone saw the break.
TEST(X11WindowWatchTest, AWriteToABrokenConnectionFailsInsteadOfEndingTheProcess)
{
    EXPECT_EXIT(
        {
            App::InstallX11ErrorHandler();
            int ends[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
                std::_Exit(4);
            }
            ::close(ends[1]);
            char const byte = 0;
            bool const failed = ::write(ends[0], &byte, 1) < 0 && errno == EPIPE;
            std::_Exit(failed ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace
