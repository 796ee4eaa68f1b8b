// An X protocol error (a request the X server refused) never ends the game
// as Xlib's own handler would, at once with status 1: in play it is one
// plain line and the game goes on; while the window is made it refuses the
// run, naming the display and the error. The handlers are installed as a
// run installs them, SDL's video started on a virtual X server.
#include "shell/window/WindowVideo.h"
#include "shell/window/x11/X11ErrorLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// No window of anyone's.
constexpr unsigned long NoWindow = 0x3fffffff;

// In a child process: its video started as a run's, a connection of the
// game's to the display. The child ends (status 4) when none opens.
::Display* GameConnection(std::string const& name)
{
    ::alarm(120);
    ::dup2(STDERR_FILENO, STDOUT_FILENO); // the death test reads standard error
    ::setenv("DISPLAY", name.c_str(), 1);
    ::unsetenv("WAYLAND_DISPLAY");
    static App::WindowVideo const video; // for as long as the child lives
    ::Display* const game = XOpenDisplay(name.c_str());
    if (game == nullptr) {
        std::_Exit(4);
    }
    return game;
}

// In a child process, its video started as a run's: requests the server
// refuses, made on a connection of the game's, while the window is made or
// not. Says "went on" and ends with status 0 if it outlives them.
[[noreturn]] void RefusedRequests(std::string const& name, int count, bool makingWindow)
{
    ::Display* const game = GameConnection(name);
    std::optional<App::X11WindowMaking> making;
    if (makingWindow) {
        making.emplace();
    }
    for (int i = 0; i < count; ++i) {
        XUnmapWindow(game, NoWindow);
        XSync(game, False);
    }
    std::fputs("went on\n", stderr);
    std::_Exit(0);
}

// In a child process, its video started as a run's: requests the server
// refuses about the game's picture's resources, before and after they are
// dropped, then about a resource of the new picture, and a picture put into
// a window of nobody's. Says how many of the picture's refusals were
// counted, and the last, and ends with status 0.
[[noreturn]] void RefusedPictures(std::string const& name)
{
    ::Display* const game = GameConnection(name);
    auto const refuse = [game](unsigned long window) {
        XUnmapWindow(game, window);
        XSync(game, False);
    };
    App::SetX11PictureResources({NoWindow});
    refuse(NoWindow);
    App::SetX11PictureResources({NoWindow - 1});
    refuse(NoWindow);
    refuse(NoWindow - 1);
    char pixel[4] = {};
    XImage* const image = XCreateImage(game, DefaultVisual(game, DefaultScreen(game)), 24, ZPixmap, 0, pixel, 1, 1, 32, 4);
    XPutImage(game, NoWindow - 2, DefaultGC(game, DefaultScreen(game)), image, 0, 0, 0, 0, 1, 1);
    XSync(game, False);
    App::X11RefusedPictures const refused = App::GetX11RefusedPictures();
    std::fprintf(stderr, "%llu refused, the last %s\n", static_cast<unsigned long long>(refused.count),
                 refused.lastError.c_str());
    std::_Exit(refused.count == App::CountX11RefusedPictures() ? 0 : 5);
}

class X11ErrorLogTest : public testing::Test {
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

    std::string Name() const { return ":" + m_Display->Display(); }

private:
    std::unique_ptr<ShellTest::VirtualDisplay> m_Display;
};

std::string const Refused = "The X server refused a request of the game's: BadWindow (invalid Window parameter) in "
                            "X_UnmapWindow, resource 0x3fffffff; the game goes on.\n";

// A stream of errors prints its first ten and says the rest are not.
TEST_F(X11ErrorLogTest, InPlayAnErrorIsOnePlainLineAndTheGameGoesOn)
{
    std::string ten;
    for (int i = 0; i < 10; ++i) {
        ten += Refused;
    }
    EXPECT_EXIT(RefusedRequests(Name(), 1, false), testing::ExitedWithCode(0), testing::Eq(Refused + "went on\n"));
    EXPECT_EXIT(RefusedRequests(Name(), 12, false), testing::ExitedWithCode(0),
                testing::Eq(ten + "Further X errors are not printed.\nwent on\n"));
}

// The drawing window says what it does about them: none is printed, nor a
// refused PutImage (the request a software GL shows its frames with), and a
// refusal naming a picture's dropped resource is old news, not counted.
TEST_F(X11ErrorLogTest, ARefusalNamingThePicturesResourcesIsCountedUnprintedAndOneNamingDroppedOnesIsNeither)
{
    EXPECT_EXIT(RefusedPictures(Name()), testing::ExitedWithCode(0),
                testing::Eq("3 refused, the last BadDrawable (invalid Pixmap or Window parameter) in X_PutImage, "
                            "resource 0x3ffffffd\n"));
}

TEST_F(X11ErrorLogTest, AnErrorWhileTheWindowIsMadeRefusesTheRunNamingTheDisplayAndTheError)
{
    EXPECT_EXIT(RefusedRequests(Name(), 1, true), testing::ExitedWithCode(2),
                testing::Eq("rux: no window can be opened on the display " + Name() +
                            " (DISPLAY): its X server refused the game's window (BadWindow (invalid Window parameter) "
                            "in X_UnmapWindow, resource 0x3fffffff). Run with --headless to play without a window, "
                            "or unset DISPLAY to run headless.\n"));
}

} // namespace
