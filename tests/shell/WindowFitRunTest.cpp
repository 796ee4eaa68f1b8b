// The real program's window on virtual screens of several sizes: with no
// --size it fits the screen's usable area; a size asked for stays as asked.
// Either sits centred in the usable area, clear of the panels, and wholly on
// the screen where it is no larger.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <X11/Xatom.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;

// The usable area a desktop's panels leave, as a window manager announces
// it on the root window of the named screen (x, y, width, height for each
// desktop), and the current desktop when one is given.
void AnnounceWorkArea(std::string const& name, std::vector<long> const& area, std::optional<long> desktop)
{
    ::Display* connection = XOpenDisplay(name.c_str());
    ASSERT_NE(connection, nullptr);
    XChangeProperty(connection, DefaultRootWindow(connection), XInternAtom(connection, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char const*>(area.data()),
                    static_cast<int>(area.size()));
    if (desktop) {
        XChangeProperty(connection, DefaultRootWindow(connection),
                        XInternAtom(connection, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<unsigned char const*>(&*desktop), 1);
    }
    XCloseDisplay(connection);
}

// The window's upper left corner on its screen, as seen from outside.
std::optional<std::pair<int, int>> ScreenPosition(std::string const& name, Window window)
{
    ::Display* connection = XOpenDisplay(name.c_str());
    if (connection == nullptr) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    bool const known = XTranslateCoordinates(connection, window, DefaultRootWindow(connection), 0, 0, &x, &y, &child);
    XCloseDisplay(connection);
    return known ? std::optional(std::pair{x, y}) : std::nullopt;
}

// Degenerate work areas leave the window wholly on the screen: an area of
// no size counts as none, one a size asked for does not fit places it back
// onto the screen, and of several desktops' areas the current one counts.
// On the second screen of a server of two, the window fits and sits in that
// screen's area.
TEST(WindowFitRunTest, WithNoSizeTheWindowFitsTheUsableAreaAndASizeAskedForStaysAsAskedPlacedInItOnTheScreen)
{
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    struct Case {
        char const* screen;
        std::vector<long> workArea; // none: the whole screen is usable
        std::optional<long> desktop; // the current desktop, when announced
        std::vector<std::string> size;
        std::pair<int, int> expected;
        std::pair<int, int> at;
        char const* secondScreen; // the game is run on it, when there is one
    };
    std::vector<Case> const cases = {
        {"1024x600", {0, 30, 1024, 570}, std::nullopt, {}, {855, 570}, {84, 30}, nullptr}, // a panel along the top
        {"1024x600", {0, 0, 1024, 570}, std::nullopt, {}, {855, 570}, {84, 0}, nullptr},   // and along the bottom
        {"800x480", {0, 30, 800, 450}, std::nullopt, {}, {675, 450}, {62, 30}, nullptr},
        {"320x240", {}, std::nullopt, {}, {320, 213}, {0, 13}, nullptr},
        {"1024x600", {0, 30, 1024, 570}, std::nullopt, {"--size", "480x320"}, {480, 320}, {272, 155}, nullptr},
        // Larger than the screen: its title bar stays on it.
        {"320x240", {}, std::nullopt, {"--size", "480x320"}, {480, 320}, {0, 0}, nullptr},
        // An area of no size: the screen's own.
        {"1024x600", {0, 0, 0, 0}, std::nullopt, {}, {900, 600}, {62, 0}, nullptr},
        // Taller than the area below a panel: moved up to end on the screen.
        {"1024x600", {0, 30, 1024, 570}, std::nullopt, {"--size", "1000x590"}, {1000, 590}, {12, 10}, nullptr},
        // Two desktops, the second current, its panel along the top.
        {"1024x600", {0, 0, 1024, 600, 0, 30, 1024, 570}, 1, {}, {855, 570}, {84, 30}, nullptr},
        // Screen 1 of two, a panel along its top; screen 0 is 1024x768.
        {"1024x768", {0, 30, 800, 450}, std::nullopt, {}, {675, 450}, {62, 30}, "800x480x24"},
    };
    for (Case const& c : cases) {
        std::string area;
        for (long side : c.workArea) {
            area += (area.empty() ? " usable " : ",") + std::to_string(side);
        }
        SCOPED_TRACE(std::string("screen ") + c.screen + area +
                     (c.desktop ? " desktop " + std::to_string(*c.desktop) : "") +
                     (c.size.empty() ? "" : " --size " + c.size[1]) +
                     (c.secondScreen != nullptr ? std::string(" on a second screen ") + c.secondScreen : ""));
        std::vector<std::string> second;
        if (c.secondScreen != nullptr) {
            second = {"-screen", "1", c.secondScreen};
        }
        VirtualDisplay display(xvfb, c.screen, second);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        std::string const onScreen = display.Display() + (c.secondScreen != nullptr ? ".1" : "");
        // Connected first: the server forgets the root window's properties
        // when its last client leaves.
        OutsideClient outside(onScreen);
        ASSERT_TRUE(outside.IsOpen());
        if (!c.workArea.empty()) {
            AnnounceWorkArea(":" + onScreen, c.workArea, c.desktop);
        }

        TestSupport::TempDir dir;
        fs::path const shots = dir.File("shots");
        std::vector<std::string> arguments{std::string(RUX_BINARY_DIR) + "/src/rux", "--documents", dir.File("docs"),
                                           "--screenshot", shots.string() + "@5"};
        arguments.insert(arguments.end(), c.size.begin(), c.size.end());
        ShellTest::OutputTo const quiet("/dev/null");
        Child game(arguments, ShellTest::WindowEnvironment(":" + onScreen), quiet.Get());
        ASSERT_TRUE(game.Started());
        bool const drew = WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 10)); }, std::chrono::seconds(60));
        std::optional<std::pair<int, int>> const size = outside.MappedSize(outside.GameWindow());
        std::optional<std::pair<int, int>> const at = ScreenPosition(":" + onScreen, outside.GameWindow());
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0);
        ASSERT_TRUE(drew) << "no frames were drawn in the window";
        ASSERT_TRUE(size) << "no window titled Rux is shown on the screen";
        EXPECT_EQ(*size, c.expected);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, c.at);
    }
}

} // namespace
