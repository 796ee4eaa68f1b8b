// The real program's window on virtual screens of several sizes: with no
// --size it fits the screen's usable area; a size asked for stays as asked.
// Either sits centred in the usable area, clear of the panels.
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

// The usable area a desktop's panels leave, as a window manager announces it
// on the root window (x, y, width, height).
void AnnounceWorkArea(std::string const& display, std::vector<long> const& area)
{
    ::Display* connection = XOpenDisplay((":" + display).c_str());
    ASSERT_NE(connection, nullptr);
    XChangeProperty(connection, DefaultRootWindow(connection), XInternAtom(connection, "_NET_WORKAREA", False),
                    XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<unsigned char const*>(area.data()),
                    static_cast<int>(area.size()));
    XCloseDisplay(connection);
}

// The window's upper left corner on the screen, as seen from outside.
std::optional<std::pair<int, int>> ScreenPosition(std::string const& display, Window window)
{
    ::Display* connection = XOpenDisplay((":" + display).c_str());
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

TEST(WindowFitRunTest, WithNoSizeTheWindowFitsTheUsableAreaAndASizeAskedForStaysAsAskedCentredInIt)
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
        std::vector<std::string> size;
        std::pair<int, int> expected;
        std::pair<int, int> at;
    };
    Case const cases[] = {
        {"1024x600", {0, 30, 1024, 570}, {}, {855, 570}, {84, 30}}, // a panel along the top
        {"1024x600", {0, 0, 1024, 570}, {}, {855, 570}, {84, 0}},   // and along the bottom
        {"800x480", {0, 30, 800, 450}, {}, {675, 450}, {62, 30}},
        {"320x240", {}, {}, {320, 213}, {0, 13}},
        {"1024x600", {0, 30, 1024, 570}, {"--size", "480x320"}, {480, 320}, {272, 155}},
        // Larger than the screen: its title bar stays on it.
        {"320x240", {}, {"--size", "480x320"}, {480, 320}, {0, 0}},
    };
    for (Case const& c : cases) {
        std::string area;
        for (long side : c.workArea) {
            area += (area.empty() ? " usable " : ",") + std::to_string(side);
        }
        SCOPED_TRACE(std::string("screen ") + c.screen + area + (c.size.empty() ? "" : " --size " + c.size[1]));
        VirtualDisplay display(xvfb, c.screen);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        // Connected first: the server forgets the root window's properties
        // when its last client leaves.
        OutsideClient outside(display.Display());
        ASSERT_TRUE(outside.IsOpen());
        if (!c.workArea.empty()) {
            AnnounceWorkArea(display.Display(), c.workArea);
        }

        TestSupport::TempDir dir;
        fs::path const shots = dir.File("shots");
        std::vector<std::string> arguments{std::string(RUX_BINARY_DIR) + "/src/rux", "--documents", dir.File("docs"),
                                           "--screenshot", shots.string() + "@5"};
        arguments.insert(arguments.end(), c.size.begin(), c.size.end());
        ShellTest::OutputTo const quiet("/dev/null");
        Child game(arguments, ShellTest::WindowEnvironment(display), quiet.Get());
        ASSERT_TRUE(game.Started());
        bool const drew = WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 10)); }, std::chrono::seconds(60));
        std::optional<std::pair<int, int>> const size = outside.MappedSize(outside.GameWindow());
        std::optional<std::pair<int, int>> const at = ScreenPosition(display.Display(), outside.GameWindow());
        game.Signal(SIGTERM);
        EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0);
        ASSERT_TRUE(drew) << "no frames were drawn in the window";
        ASSERT_TRUE(size) << "no window titled Rux is shown";
        EXPECT_EQ(*size, c.expected);
        ASSERT_TRUE(at);
        EXPECT_EQ(*at, c.at);
    }
}

} // namespace
