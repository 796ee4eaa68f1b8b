// Another client frees the graphics contexts of the game's connection, as a
// client guessing its ids may (XFreeGC): the X server then refuses every
// picture the software GL shows a frame with, and the GL drops the refusals
// unread. The real program, in a window on a virtual X server, draws into a
// new surface and plays on: its window's picture moves again, and the frames
// it counts are frames shown. A client that keeps freeing them stops the
// game, which says why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "LevelWindowRun.h"

#include <xcb/xcb.h>

#include <signal.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using ShellTest::LevelRunPatience;
using ShellTest::LevelWindowRun;
using ShellTest::WaitFor;

// Frees every graphics context among the first ids of the client that made
// the window (ids of other kinds are refused, and left). False when the
// display could not be reached.
bool FreeTheGraphicsContextsOfTheWindowsClient(std::string const& display, Window window)
{
    xcb_connection_t* const freer = xcb_connect((":" + display).c_str(), nullptr);
    bool const open = xcb_connection_has_error(freer) == 0;
    if (open) {
        std::uint32_t const mask = xcb_get_setup(freer)->resource_id_mask;
        std::uint32_t const base = static_cast<std::uint32_t>(window) & ~mask;
        for (std::uint32_t id = 0; id < 4096; ++id) {
            xcb_free_gc(freer, base | id);
        }
        std::free(xcb_get_input_focus_reply(freer, xcb_get_input_focus(freer), nullptr));
    }
    xcb_disconnect(freer);
    return open;
}

// The window's picture as the X server holds it.
std::vector<unsigned long> PictureOf(std::string const& display, Window window)
{
    std::vector<unsigned long> pixels;
    ::Display* const connection = XOpenDisplay((":" + display).c_str());
    if (connection == nullptr) {
        return pixels;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(connection, window, &attributes) != 0) {
        if (XImage* const image = XGetImage(connection, window, 0, 0, static_cast<unsigned>(attributes.width),
                                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap)) {
            for (int y = 0; y < attributes.height; ++y) {
                for (int x = 0; x < attributes.width; ++x) {
                    pixels.push_back(XGetPixel(image, x, y));
                }
            }
            XDestroyImage(image);
        }
    }
    XCloseDisplay(connection);
    return pixels;
}

TEST(RefusedPictureRunTest, AGameWhoseGraphicsContextsAnotherClientFreedDrawsAgainInANewSurfaceAndPlaysOn)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    LevelWindowRun run;
    ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
    Window const window = run.GameWindow();
    std::string const& display = run.DisplayName();

    ASSERT_TRUE(FreeTheGraphicsContextsOfTheWindowsClient(display, window));
    std::size_t const freedAt = run.Printed().size();
    // The frames counted from here on were shown: the picture moves between
    // any two of them.
    EXPECT_TRUE(WaitFor([&] { return run.FramesShownSince(freedAt) >= 30 || !run.Game().Running(); },
                        LevelRunPatience))
        << "no frames counted";
    std::vector<unsigned long> const before = PictureOf(display, window);
    int const countedBefore = run.FramesShownSince(freedAt);
    bool moved = false;
    WaitFor(
        [&] {
            moved = PictureOf(display, window) != before;
            return moved || run.FramesShownSince(freedAt) >= countedBefore + 120 || !run.Game().Running();
        },
        LevelRunPatience);
    EXPECT_TRUE(moved) << "the picture stood still over " << run.FramesShownSince(freedAt) - countedBefore
                       << " frames counted:\n" << run.Printed();

    run.Game().Signal(SIGTERM);
    int const status = run.Game().Wait(LevelRunPatience);
    std::string const printed = run.Printed();
    EXPECT_EQ(status, 0) << printed;
    EXPECT_THAT(printed, testing::HasSubstr("): the game draws into a new window surface.\n"));
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 0);"),
                               testing::HasSubstr("; progress kept in ")))
        << printed;
}

// A client that keeps freeing them leaves no new surface able to show a
// frame: the game stops as after an error in play, saying why, its progress
// saved; the box that shows the error is closed by a quit signal.
TEST(RefusedPictureRunTest, AGameWhoseEveryNewSurfaceIsRefusedStopsSayingNothingItDrawsCanBeShown)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    LevelWindowRun run;
    ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
    std::string const stoppedLine = "The game stopped after an error while running: the game's picture could not "
                                    "be shown, in 3 new window surfaces one after another (the X server refused "
                                    "it: BadGC";
    std::atomic<bool> freeing{true};
    std::thread freer([&] {
        while (freeing && FreeTheGraphicsContextsOfTheWindowsClient(run.DisplayName(), run.GameWindow())) {
        }
    });
    bool const stopped = WaitFor(
        [&] { return run.Printed().find(stoppedLine) != std::string::npos || !run.Game().Running(); },
        LevelRunPatience);
    freeing = false;
    freer.join();
    run.Game().Signal(SIGTERM);
    int const status = run.Game().Wait(LevelRunPatience);
    std::string const printed = run.Printed();
    EXPECT_TRUE(stopped) << printed;
    EXPECT_EQ(status, 1) << printed;
    EXPECT_THAT(printed, testing::HasSubstr(stoppedLine));
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 1);"),
                               testing::HasSubstr("; progress kept in ")))
        << printed;
}

} // namespace
