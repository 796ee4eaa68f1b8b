// The real program's window made huge from outside during a level (another
// client's XResizeWindow, as xdotool windowsize does): far past what the GL
// and the X server take, it plays on, drawing at the largest size they
// allow in the window's middle. The program runs on a virtual X server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "LevelWindowRun.h"
#include "support/TempDir.h"

#include <X11/keysym.h>

#include <signal.h>

#include <cstring>
#include <optional>
#include <regex>
#include <string>
#include <utility>

namespace {

using ShellTest::LevelRunPatience;
using ShellTest::LevelWindowRun;
using ShellTest::OutsideClient;
using ShellTest::WaitFor;

// Presses and releases the x key in the window, as another client's
// synthetic events (xdotool key --window) do.
void PressX(std::string const& display, Window window)
{
    ::Display* const connection = XOpenDisplay((":" + display).c_str());
    ASSERT_NE(connection, nullptr);
    XKeyEvent key;
    std::memset(&key, 0, sizeof key);
    key.display = connection;
    key.window = window;
    key.root = DefaultRootWindow(connection);
    key.same_screen = True;
    key.keycode = XKeysymToKeycode(connection, XK_x);
    for (int const type : {KeyPress, KeyRelease}) {
        key.type = type;
        XSendEvent(connection, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&key));
    }
    XSync(connection, False);
    XCloseDisplay(connection);
}

// The frame on which the recording has the x key pressed.
std::optional<int> FrameOfTheKey(std::string const& recording)
{
    std::smatch found;
    if (!std::regex_search(recording, found, std::regex("(^|\n)([0-9]+) key x down\n"))) {
        return std::nullopt;
    }
    return std::stoi(found[2]);
}

// The frames the closing line says the run drew.
std::optional<int> FramesDrawn(std::string const& closing)
{
    std::smatch found;
    if (!std::regex_search(closing, found, std::regex(" ended after ([0-9]+) frames "))) {
        return std::nullopt;
    }
    return std::stoi(found[1]);
}

// Resized past the GL's largest viewport and the pixels a sane frame holds:
// 32000 by 32000, and the largest the X server takes (a side is a 16-bit
// number). The connection is kept, frames are drawn, a key is taken, and a
// quit ends the run with its closing line and status 0.
TEST(HugeResizeRunTest, AWindowMadeHugeFromOutsideDuringALevelPlaysOnAndTakesAKey)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    for (std::pair<int, int> const& size : {std::pair{32000, 32000}, std::pair{65535, 65535}}) {
        SCOPED_TRACE("resized to " + std::to_string(size.first) + "x" + std::to_string(size.second));
        TestSupport::TempDir record;
        std::string const recording = record.File("recording.txt");
        LevelWindowRun run({"--record", recording});
        ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
        Window const window = run.GameWindow();
        OutsideClient const outside(run.DisplayName());
        ASSERT_TRUE(outside.IsOpen());

        outside.Resize(window, size.first, size.second);
        EXPECT_EQ(outside.MappedSize(window), size) << "the server did not take the size";
        std::size_t const resizedAt = run.Printed().size();
        PressX(run.DisplayName(), window);
        bool const played = WaitFor(
            [&] { return run.FramesShownSince(resizedAt) >= 10 || !run.Game().Running(); }, LevelRunPatience);
        run.Game().Signal(SIGTERM);
        int const status = run.Game().Wait(LevelRunPatience);
        std::string const printed = run.Printed();
        EXPECT_TRUE(played && run.FramesShownSince(resizedAt) >= 10) << "no frames drawn after\n" << printed;
        EXPECT_EQ(status, 0) << printed;
        std::string const closing = ShellTest::LastLine(printed);
        EXPECT_THAT(closing, testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 0);"),
                                            testing::HasSubstr("; progress kept in ")))
            << printed;
        // The key came after the resize, and frames were drawn after it.
        std::optional<int> const key = FrameOfTheKey(ShellTest::FileBytes(recording));
        std::optional<int> const drawn = FramesDrawn(closing);
        ASSERT_TRUE(key) << "the key was not taken:\n" << ShellTest::FileBytes(recording);
        ASSERT_TRUE(drawn) << closing;
        EXPECT_GT(*drawn, *key + 5);
    }
}

// A quit at the largest size ends with the frame it came in: nothing more
// is drawn, handed to the server or written for the screen, a screenshot on
// its way is given up. A screenshot of every frame makes each frame there
// take seconds, and shows what was drawn after the quit: at most the one
// frame on its way as it came. The game's own work from the signal to its
// end is bounded far above that frame, to tell a hang.
TEST(HugeResizeRunTest, AQuitInAWindowMadeHugeFromOutsideEndsWithTheFrameItCameIn)
{
    if (std::optional<std::string> const whyNot = ShellTest::WhyNoLevelWindowRun()) {
        GTEST_SKIP() << *whyNot;
    }
    LevelWindowRun run({}, 1);
    ASSERT_TRUE(run.WaitUntilPlaying()) << "no level drawn in a window:\n" << run.Printed();
    OutsideClient const outside(run.DisplayName());
    ASSERT_TRUE(outside.IsOpen());
    outside.Resize(run.GameWindow(), 32000, 32000);
    std::size_t const resizedAt = run.Printed().size();
    ASSERT_TRUE(WaitFor([&] { return run.FramesShownSince(resizedAt) >= 2 || !run.Game().Running(); },
                        LevelRunPatience))
        << "no frames drawn at 32000x32000:\n" << run.Printed();

    int const screenshotsBefore = run.Screenshots();
    double const spentBefore = run.Game().SpentSecondsSoFar();
    run.Game().Signal(SIGTERM);
    int const status = run.Game().Wait(LevelRunPatience);
    std::string const printed = run.Printed();
    EXPECT_EQ(status, 0) << printed;
    EXPECT_LE(run.Screenshots(), screenshotsBefore + 1) << printed;
    EXPECT_LT(run.Game().SpentSeconds() - spentBefore, 5.0) << printed;
    EXPECT_THAT(ShellTest::LastLine(printed),
                testing::AllOf(testing::StartsWith("Window run of "), testing::HasSubstr(" (exit status 0);"),
                               testing::HasSubstr("; progress kept in ")))
        << printed;
}

} // namespace
