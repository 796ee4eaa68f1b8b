// The game's connections to its display broken from outside, under a real
// SDL window with an OpenGL ES context on a virtual X server: wherever the
// break is met, the process ends in place with the display-lost lines and
// status 3, and a crash with no break behind it stays a crash.
#include "shell/window/SDLGLView.h"
#include "shell/window/X11CrashCheck.h"
#include "shell/window/X11WindowWatch.h"
#include "util/Log.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"
#include <SDL_syswm.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace {

// The display-lost line of a run not launched yet, as the ending writes it.
std::string const LostLine = "The connection to the display .* was lost .*: the game does not start\\.";

// In a child process: the ending's lines go to standard error, where the
// death test reads them, and an alarm ends a call that never returns.
void InChild(std::string const& display)
{
    ::alarm(120);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    ::setenv("DISPLAY", display.c_str(), 1);
    App::PrepareDisplayLossEnding("bundle", "docs", "");
}

// A connection of the game's to Xvfb breaking; skipped without Xvfb.
class X11BreakTest : public testing::Test {
protected:
    void SetUp() override { Start(ShellTest::Reached::Locally); }

    void Start(ShellTest::Reached reached)
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        m_Display.reset();
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb, "1024x768", std::vector<std::string>{}, reached);
        ASSERT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
    }

    ShellTest::VirtualDisplay& Server() const { return *m_Display; }
    std::string const& Number() const { return m_Display->Display(); }
    std::string Name() const { return ":" + Number(); }

    // In the child: a window of the game's on the display (exit status 4
    // or 5 when SDL or the window fails), watched as a run watches its own.
    static SDL_Window* WatchedWindow(Uint32 flags)
    {
        App::InstallX11ErrorHandler();
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            std::_Exit(4);
        }
        App::SDLGLView::SetContextAttributes();
        SDL_Window* const window = SDL_CreateWindow("Rux", 0, 0, 480, 320, flags);
        if (window == nullptr) {
            std::_Exit(5);
        }
        App::WatchX11Window(window);
        return window;
    }

    // In the child: a connection of the game's to the display, its handlers
    // installed, that an outside client closed (exit status 4 when it could
    // not be opened).
    ::Display* KilledGameConnection() const
    {
        InChild(Name());
        App::InstallX11ErrorHandler();
        ::Display* const game = ShellTest::KilledConnection(Number());
        if (game == nullptr) {
            std::_Exit(4);
        }
        return game;
    }

private:
    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

// Xlib meets the break in whichever call reads or writes the connection
// next: a round trip, the modifier map SDL asks for on a focus change, the
// events SDL reads after the window's swaps. Each ends the process there,
// saying so; none returns into Xlib or reads a reply cut short. (Swaps
// after the break, which Mesa's software swap may spin in for seconds, do
// not hold the process: the watch of the window's hang-up ends it.)
TEST_F(X11BreakTest, ABreakMetByAnyCallEndsTheProcessWithTheDisplayLostLines)
{
    EXPECT_EXIT(
        {
            InChild(Name());
            SDL_Window* const window = WatchedWindow(SDL_WINDOW_OPENGL);
            App::SDLGLView view(window);
            App::X11HangUpWatch const watch(window);
            view.SetCurrent();
            glClear(GL_COLOR_BUFFER_BIT);
            view.Present();
            {
                ShellTest::OutsideClient const outside(Number());
                outside.KillClientOf(outside.GameWindow());
            }
            view.Present();
            view.Present();
            SDL_PumpEvents();
            std::_Exit(6); // the break went unnoticed
        },
        testing::ExitedWithCode(3), LostLine);

    for (auto const& [name, call] : std::initializer_list<std::pair<char const*, std::function<void(::Display*)>>>{
             {"a round trip", [](::Display* game) { XSync(game, False); }},
             {"the modifier map", [](::Display* game) { XFreeModifiermap(XGetModifierMapping(game)); }},
         }) {
        EXPECT_EXIT(
            {
                ::Display* const game = KilledGameConnection();
                call(game);
                call(game);
                std::_Exit(6);
            },
            testing::ExitedWithCode(3), LostLine)
            << name;
    }
}

// Another thread logging as the loss is met (the game thread saying sound
// is off, say) cannot put a line after the closing line.
TEST_F(X11BreakTest, TheEndingsLinesAreTheRunsLastEvenWithAnotherThreadLogging)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            std::thread([] {
                for (;;) {
                    ZUtil::Log("another thread's line");
                }
            }).detach();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            XSync(game, False);
            std::_Exit(6);
        },
        testing::ExitedWithCode(3),
        testing::EndsWith("(exit status 3); progress not kept: the display was lost before the game started.\n"));
}

// Standard output a pipe that no one reads (a launcher that ignores what the
// game prints, say) holds the lines' write: the ending still ends the
// process, soon, with the display-lost status.
TEST_F(X11BreakTest, AnEndingWhoseLinesCannotBeWrittenStillEndsTheProcess)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            // The ending answers an alarm itself: a stuck write is told by
            // a status of its own after a minute instead.
            ::alarm(0);
            std::thread([] {
                std::this_thread::sleep_for(std::chrono::seconds(60));
                std::_Exit(7);
            }).detach();
            int unread[2];
            if (::pipe(unread) != 0 || ::dup2(unread[1], STDOUT_FILENO) < 0) {
                std::_Exit(4);
            }
            ::fcntl(STDOUT_FILENO, F_SETFL, O_NONBLOCK);
            char const full[4096] = {};
            while (::write(STDOUT_FILENO, full, sizeof full) > 0) {
            }
            ::fcntl(STDOUT_FILENO, F_SETFL, 0);
            XSync(game, False);
            std::_Exit(6);
        },
        testing::ExitedWithCode(3), "");
}

// A hang-up that comes while no thread reads the connection (each waiting
// in a library for a reply that will not come, say) ends the process all
// the same: here nothing of the game's talks to the display after the
// break. Over TCP (an ssh forward's display) an ended server shuts the
// connection down for reading, which counts too.
TEST_F(X11BreakTest, AHangUpNoCallReadsEndsTheProcessOverALocalSocketAndOverTcp)
{
    enum class Break { ClientKilled, ServerEnded, ServerKilled };
    struct Case {
        ShellTest::Reached reached;
        Break how;
    };
    for (Case const c : {Case{ShellTest::Reached::Locally, Break::ClientKilled},
                         Case{ShellTest::Reached::Locally, Break::ServerEnded},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ClientKilled},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ServerEnded},
                         Case{ShellTest::Reached::AlsoOverTcp, Break::ServerKilled}}) {
        Start(c.reached);
        bool const tcp = c.reached == ShellTest::Reached::AlsoOverTcp;
        std::string const name = (tcp ? "localhost:" : ":") + Number();
        int pipeEnds[2];
        ASSERT_EQ(::pipe(pipeEnds), 0);
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            InChild(name);
            ::freopen("/dev/null", "w", stdout); // only the status is read
            SDL_Window* const window = WatchedWindow(0);
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            SDL_GetWindowWMInfo(window, &info);
            ::sockaddr_storage peer{};
            ::socklen_t length = sizeof peer;
            ::getpeername(ConnectionNumber(info.info.x11.display), reinterpret_cast<::sockaddr*>(&peer), &length);
            if ((peer.ss_family != AF_UNIX) != tcp) {
                std::_Exit(7); // not reached as the case says
            }
            App::X11HangUpWatch const watch(window);
            char const ready = 1;
            [[maybe_unused]] ssize_t const written = ::write(pipeEnds[1], &ready, 1);
            for (;;) {
                ::pause();
            }
        }
        ::close(pipeEnds[1]);
        char ready = 0;
        ASSERT_EQ(::read(pipeEnds[0], &ready, 1), 1) << "the window was not made";
        ::close(pipeEnds[0]);
        if (c.how == Break::ClientKilled) {
            ShellTest::OutsideClient const outside(Number());
            outside.KillClientOf(outside.GameWindow());
        } else {
            Server().End(c.how == Break::ServerEnded ? SIGTERM : SIGKILL);
        }
        // The watch wakes at the hang-up; a minute is far beyond any load.
        int status = -1;
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (::waitpid(child, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= until) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_TRUE(status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 3)
            << name << ", break " << static_cast<int>(c.how) << ": wait status " << status;
    }
}

// How a library crashes: on memory it may not touch (as on a reply a
// broken connection never gave), on a failed assertion, on a trap.
enum class Crash { Fault, Abort, Trap };

[[noreturn]] void CrashBy(Crash crash)
{
    if (crash == Crash::Fault) {
        void* const page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<int volatile*>(page) = 1;
    } else if (crash == Crash::Abort) {
        std::abort();
    }
    __builtin_trap();
}

// A crash inside a library while a connection to the display is broken is
// the display's loss: it ends as any loss does.
TEST_F(X11BreakTest, ACrashWhileAConnectionIsBrokenEndsAsTheDisplaysLoss)
{
    for (Crash const crash : {Crash::Fault, Crash::Abort, Crash::Trap}) {
        EXPECT_EXIT(
            {
                KilledGameConnection(); // nothing reads it: Xlib never hears of the break
                CrashBy(crash);
            },
            testing::ExitedWithCode(3), LostLine)
            << "crash " << static_cast<int>(crash);
    }
}

// With the display alive, a crash stays the crash it is: the process ends by
// its signal (or by the sanitizer's report of it), never with the
// display-lost lines.
TEST_F(X11BreakTest, ACrashWithNoBreakBehindItIsNeverHidden)
{
    for (Crash const crash : {Crash::Fault, Crash::Abort, Crash::Trap}) {
        EXPECT_EXIT(
            {
                InChild(Name());
                App::InstallX11ErrorHandler();
                ::Display* const game = XOpenDisplay(Name().c_str());
                if (game == nullptr) {
                    std::_Exit(4);
                }
                XSync(game, False);
                CrashBy(crash);
            },
            [](int status) { return WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 3); },
            testing::Not(testing::HasSubstr("The connection to the display")))
            << "crash " << static_cast<int>(crash);
    }
}

// Errors the game's handler passes on, counted by the handler it found.
int s_ErrorsPassedOn = 0;

// Stands for Xlib's own handler, which would name the error and exit.
int CountPassedOnError(::Display*, XErrorEvent*)
{
    ++s_ErrorsPassedOn;
    return 0;
}

// SDL puts an error handler of its own in front of the game's as its video
// starts, and passes errors on to the one it found. Installing the game's
// again after that (a run whose video was started first) must not make the
// game's pass errors back to SDL's: an error about no window of the game's
// then went round the two for ever. It reaches the handler found before
// the game's, once.
TEST_F(X11BreakTest, AnErrorAboutAnotherResourceIsPassedOnOnceAfterAnInstallAfterSdlStarted)
{
    EXPECT_EXIT(
        {
            InChild(Name());
            XSetErrorHandler(CountPassedOnError);
            SDL_Window* const window = WatchedWindow(0);
            App::InstallX11ErrorHandler();
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) {
                std::_Exit(6);
            }
            XUnmapWindow(info.info.x11.display, 0x3fffffff); // no window of anyone's
            XSync(info.info.x11.display, False);
            std::_Exit(s_ErrorsPassedOn == 1 ? 0 : 3);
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
// process by SIGPIPE, which would come before Xlib saw the break.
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
