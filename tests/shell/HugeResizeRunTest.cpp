// The real program's window made huge from outside during a level (another
// client's XResizeWindow, as xdotool windowsize does): far past what the GL
// and the X server take, it plays on, drawing at the largest size they
// allow in the window's middle. The program runs on a virtual X server.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <X11/keysym.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;

fs::path const SampleBundle = fs::path(RUX_BINARY_DIR) / "bundle";
std::string const Rux = std::string(RUX_BINARY_DIR) + "/src/rux";

// Far beyond what a sanitizer build on a crowded machine needs: only a run
// that stopped making progress crosses it.
constexpr std::chrono::seconds Patience{180};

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

// The frames of the --fps lines printed from the given offset on, but for
// the first, which may count frames from before.
int FramesCountedAfter(std::string const& printed, std::size_t offset)
{
    std::istringstream lines(offset < printed.size() ? printed.substr(offset) : "");
    std::string line;
    int counted = 0;
    bool first = true;
    while (std::getline(lines, line)) {
        if (line.rfind("fps: ", 0) == 0) {
            counted += first ? 0 : std::stoi(line.substr(5));
            first = false;
        }
    }
    return counted;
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
    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    if (!fs::exists(SampleBundle / "Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
    }
    for (std::pair<int, int> const& size : {std::pair{32000, 32000}, std::pair{65535, 65535}}) {
        SCOPED_TRACE("resized to " + std::to_string(size.first) + "x" + std::to_string(size.second));
        TestSupport::TempDir dir;
        fs::path const bundle = ShellTest::BundleWhereEveryLevelIs(SampleBundle, dir.Path() / "only-w1-1", "w1-1");
        fs::path const shots = dir.File("shots");
        std::string const recording = dir.File("recording.txt");
        std::string const output = dir.File("output.txt");
        VirtualDisplay display(xvfb);
        ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
        OutsideClient const outside(display.Display());
        ASSERT_TRUE(outside.IsOpen());
        ShellTest::OutputTo const toFile(output, ShellTest::WithErrors{});
        // The one screenshot, at frame 30, says the level is being drawn.
        Child game({Rux, "--bundle", bundle.string(), "--documents", dir.File("docs"), "--size", "480x320", "--fps",
                    "--record", recording, "--screenshot", shots.string() + "@30"},
                   ShellTest::WindowEnvironment(display), toFile.Get());
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 30)) || !game.Running(); }, Patience))
            << "no frame drawn";
        Window const window = outside.GameWindow();
        ASSERT_NE(window, 0u) << "no window titled Rux";

        outside.Resize(window, size.first, size.second);
        EXPECT_EQ(outside.MappedSize(window), size) << "the server did not take the size";
        std::size_t const resizedAt = ShellTest::FileBytes(output).size();
        PressX(display.Display(), window);
        bool const played = WaitFor(
            [&] { return FramesCountedAfter(ShellTest::FileBytes(output), resizedAt) >= 10 || !game.Running(); },
            Patience);
        game.Signal(SIGTERM);
        int const status = game.Wait(Patience);
        std::string const printed = ShellTest::FileBytes(output);
        EXPECT_TRUE(played && FramesCountedAfter(printed, resizedAt) >= 10) << "no frames drawn after\n" << printed;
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

} // namespace
