// The window's connection to its display closed from outside, under a real
// SDL window with an OpenGL ES context on a virtual X server.
#include "shell/window/SDLGLView.h"
#include "shell/window/X11WindowWatch.h"

#include <GLES/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"
#include <SDL_syswm.h>

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace {

// A connection of the game's to Xvfb breaking; skipped without Xvfb.
class X11BreakTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string const xvfb = ShellTest::FindProgram("Xvfb");
        if (xvfb.empty()) {
            GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
        }
        m_Display = std::make_unique<ShellTest::VirtualDisplay>(xvfb);
        ASSERT_FALSE(m_Display->Display().empty()) << "Xvfb did not start";
    }

    std::string const& Number() const { return m_Display->Display(); }
    std::string Name() const { return ":" + Number(); }

    // In the child: a window of the game's on the display, watched as a run
    // watches its own (exit status 4 or 5 when SDL or the window fails),
    // with an alarm for a call that never returns.
    SDL_Window* WatchedWindow(Uint32 flags) const
    {
        ::alarm(120);
        ::setenv("DISPLAY", Name().c_str(), 1);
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
    // not be opened), with an alarm for a call that never returns.
    ::Display* KilledGameConnection() const
    {
        ::alarm(120);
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
TEST_F(X11BreakTest, ABrokenConnectionEndsNoCallAndIsTakenAsTheDisplaysLoss)
{
    EXPECT_EXIT(
        {
            SDL_Window* const window = WatchedWindow(SDL_WINDOW_OPENGL);
            App::SDLGLView view(window);
            view.SetCurrent();
            glClear(GL_COLOR_BUFFER_BIT);
            view.Present();
            {
                ShellTest::OutsideClient const outside(Number());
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

// A connection opened before there is any window (as SDL opens its two in
// its start) survives its break: the call that found it returns, and Xlib,
// which took the display's lock for the exit it expected, has it back, so a
// call from another thread (the game thread's swap after the main thread
// found the break) returns too rather than wait for ever.
TEST_F(X11BreakTest, AConnectionBrokenBeforeAnyWindowEndsNoCallOnAnyThread)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            XSync(game, False); // finds the break
            if (!App::IsX11DisplayLost()) {
                std::_Exit(3);
            }
            std::thread([game] { XSync(game, False); }).join();
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Mesa's GLX asks the server for its extensions as it starts and reads the
// replies unchecked: on a connection broken before Xlib saw it, the reply
// that never comes is the display's loss, and before the game's launch the
// run ends then, saying so, rather than inside the library.
TEST_F(X11BreakTest, AReplyABrokenConnectionNeverGivesEndsARunNotLaunchedYet)
{
    EXPECT_EXIT(
        {
            ::alarm(120);
            App::InstallX11ErrorHandler();
            App::EndProcessOnDisplayLoss([] { std::fprintf(stderr, "the loss was reported\n"); });
            xcb_connection_t* const game = xcb_connect(Name().c_str(), nullptr);
            if (xcb_connection_has_error(game) != 0) {
                std::_Exit(4);
            }
            xcb_screen_t const* const screen = xcb_setup_roots_iterator(xcb_get_setup(game)).data;
            xcb_window_t const window = xcb_generate_id(game);
            xcb_create_window(game, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 16, 16, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            std::free(xcb_get_input_focus_reply(game, xcb_get_input_focus(game), nullptr)); // the window exists
            ShellTest::OutsideClient(Number()).KillClientOf(window);
            std::free(xcb_query_extension_reply(game, xcb_query_extension(game, 3, "GLX"), nullptr));
            std::_Exit(5); // the library would read the null reply here
        },
        testing::ExitedWithCode(App::DisplayLostExitStatus), "the loss was reported");
}

// A hang-up that comes while no thread reads the connection (each waiting
// in a library for a reply that will not come, say) is taken as the
// display's loss all the same, so the run ends on its path or by the quit
// grace: here nothing of the game's talks to the display after the kill.
TEST_F(X11BreakTest, AHangUpNoCallReadsIsTakenAsTheDisplaysLoss)
{
    EXPECT_EXIT(
        {
            SDL_Window* const window = WatchedWindow(0);
            App::X11HangUpWatch const watch(window);
            {
                ShellTest::OutsideClient const outside(Number());
                outside.KillClientOf(outside.GameWindow());
            }
            // The watch wakes at the hang-up; a minute is far beyond any load.
            for (int i = 0; i < 6000 && !App::IsX11DisplayLost(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            std::_Exit(App::IsX11DisplayLost() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

// SDL reads the modifier map it asks for on a focus change without checking
// it: on a broken connection the game hands it an empty one, not Xlib's null
// (nor a read into a reply cut short, once the loss is known).
TEST_F(X11BreakTest, TheModifierMapOfABrokenConnectionIsEmptyNotNull)
{
    EXPECT_EXIT(
        {
            ::Display* const game = KilledGameConnection();
            for (int asked = 0; asked < 2; ++asked) { // finding the break, then after it
                XModifierKeymap* const map = XGetModifierMapping(game);
                if (map == nullptr || map->max_keypermod != 0) {
                    std::_Exit(3);
                }
                XFreeModifiermap(map);
            }
            std::_Exit(App::IsX11DisplayLost() ? 0 : 5);
        },
        testing::ExitedWithCode(0), "");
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
