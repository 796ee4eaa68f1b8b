// Why the display-lost line says the connection went, met by Xlib on a real
// connection to a virtual X server: one the server closed (its client
// killed from outside, as xkill does) is the window killed or the server
// ended; one the game's own side gave up while the server kept it open says
// that instead.
#include "shell/window/DisplayLossEnding.h"
#include "shell/window/x11/X11WindowWatch.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"
#include <X11/Xutil.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// An image whose pixels the game's side cannot read: Xlib hands them
// straight to the connection's library, whose write fails (EFAULT), as
// Mesa's software swap of a frame past 2 GB did. The library gives the
// connection up; the server, which has only the request's start, keeps it
// open.
void SendAnUnreadableImage(::Display* connection)
{
    int const width = 128;
    int const height = 64;
    void* const unreadable =
        ::mmap(nullptr, width * height * 4, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (unreadable == MAP_FAILED) {
        std::_Exit(5);
    }
    int const screen = DefaultScreen(connection);
    Window const window = XCreateSimpleWindow(connection, RootWindow(connection, screen), 0, 0, 16, 16, 0, 0, 0);
    XImage* const image = XCreateImage(connection, DefaultVisual(connection, screen), 24, ZPixmap, 0,
                                       static_cast<char*>(unreadable), width, height, 32, 0);
    XPutImage(connection, window, DefaultGC(connection, screen), image, 0, 0, 0, 0, width, height);
}

TEST(DisplayLossReasonTest, TheLineSaysTheServerKeptTheConnectionOnlyWhenItDid)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    struct Case {
        bool killed; // or the game's side gives the connection up
        char const* reason;
    };
    for (Case const c : {Case{true, "the window was killed from outside, or the X server ended"},
                         Case{false, "it failed on the game's side; the X server did not close it"}}) {
        ShellTest::VirtualDisplay const display(xvfb);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        std::string const name = ":" + display.Display();
        EXPECT_EXIT(
            {
                ::alarm(120);
                ::dup2(STDERR_FILENO, STDOUT_FILENO); // where the death test reads
                ::setenv("DISPLAY", name.c_str(), 1);
                App::PrepareDisplayLossEnding("bundle", "docs", "");
                App::InstallX11ErrorHandler();
                ::Display* const game =
                    c.killed ? ShellTest::KilledConnection(display.Display()) : XOpenDisplay(name.c_str());
                if (game == nullptr) {
                    std::_Exit(4);
                }
                if (!c.killed) {
                    SendAnUnreadableImage(game);
                }
                XSync(game, False);
                std::_Exit(6); // the loss was not met
            },
            testing::ExitedWithCode(App::DisplayLostExitStatus),
            "The connection to the display " + name + " was lost \\(" + c.reason +
                "\\): the game does not start\\. Found by Xlib's I/O error on the connection\\.")
            << c.reason;
    }
}

} // namespace
