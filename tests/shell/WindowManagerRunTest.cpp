// The real program in a window on a virtual X server under a real window
// manager (Debian's openbox), which then leaves, is replaced, or iconifies the
// window: the game comes back whenever its window can be seen again, and stays
// in the background while it cannot.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;

// Generous: a sanitizer build on a machine busy with other tests is slow to
// start and draw; a frozen game never gets there.
constexpr std::chrono::seconds Patience{120};

// The highest frame number among the screenshots in dir, or -1.
int NewestShot(fs::path const& dir)
{
    int newest = -1;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(dir, error)) {
        int frame = -1;
        if (std::sscanf(entry.path().filename().c_str(), "frame-%d.png", &frame) == 1) {
            newest = std::max(newest, frame);
        }
    }
    return newest;
}

// The frames at which the recording has the line's event ("key a down").
std::vector<int> FramesRecorded(std::string const& recording, std::string const& event)
{
    std::vector<int> frames;
    std::istringstream lines(recording);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        int frame = -1;
        std::string rest;
        if (fields >> frame && std::getline(fields >> std::ws, rest) && rest.rfind(event, 0) == 0) {
            frames.push_back(frame);
        }
    }
    return frames;
}

// The lines of the file that read "fps: N", as numbers.
std::vector<int> FpsLines(std::string const& printed)
{
    std::vector<int> counts;
    std::istringstream lines(printed);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("fps: ", 0) == 0) {
            counts.push_back(std::stoi(line.substr(5)));
        }
    }
    return counts;
}

// The sample game in a window under openbox on a virtual display of its own.
class WindowManagerRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string const xvfb = FindProgram("Xvfb");
        if (xvfb.empty() || openbox.empty()) {
            GTEST_SKIP() << "Xvfb or openbox is not installed (Debian packages xvfb and openbox, installed by "
                            "tools/install-deps.sh)";
        }
        if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built: nothing to run";
        }
        display = std::make_unique<VirtualDisplay>(xvfb);
        ASSERT_FALSE(display->Display().empty()) << "Xvfb did not start";
        outside = std::make_unique<OutsideClient>(display->Display());
        ASSERT_TRUE(outside->IsOpen());
        windowManager = StartWindowManager({});
        ASSERT_TRUE(WaitFor([&] { return outside->WindowManagerOwner() != 0; }, Patience)) << "openbox did not start";
    }

    // openbox with a home of its own, so that no configuration of the
    // machine's user is read or written.
    std::unique_ptr<Child> StartWindowManager(std::vector<std::string> const& options)
    {
        std::vector<std::string> arguments{openbox, "--sm-disable"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        fs::create_directories(dir.Path() / "home");
        return std::make_unique<Child>(arguments,
                                       std::vector<std::string>{"DISPLAY=:" + display->Display(),
                                                                "HOME=" + dir.File("home"),
                                                                "XDG_CONFIG_HOME=" + dir.File("home/config"),
                                                                "XDG_CACHE_HOME=" + dir.File("home/cache")},
                                       windowManagerOutput.Get());
    }

    bool CanBeSeen(Window window) const { return outside->MappedSize(window).has_value(); }

    // Starts the game (a screenshot every 5 frames, its input recorded, the
    // frames of each second printed) and waits until the window manager has
    // framed its window and it has drawn. The game's window, or 0.
    Window StartGame()
    {
        game = std::make_unique<Child>(
            std::vector<std::string>{rux, "--documents", dir.File("docs"), "--size", "480x320", "--screenshot",
                                     shots.string() + "@5", "--record", recording, "--fps"},
            ShellTest::WindowEnvironment(*display), gameOutput.Get());
        Window window = 0;
        auto const framedAndDrawing = [&] {
            window = outside->FramedGameWindow();
            return window != 0 && outside->ParentOf(window) != outside->Root() && CanBeSeen(window) &&
                   NewestShot(shots) >= 20;
        };
        bool const framed = game->Started() && WaitFor(framedAndDrawing, Patience);
        return framed ? window : 0;
    }

    // Waits until the game has drawn 60 frames past the newest on disk now.
    bool DrawsOn() const
    {
        int const from = NewestShot(shots);
        return WaitFor([&] { return NewestShot(shots) >= from + 60; }, Patience);
    }

    // Quits the game; its recording, once it ended with status 0.
    std::string Quit()
    {
        game->Signal(SIGTERM);
        EXPECT_EQ(game->Wait(Patience), 0) << ShellTest::FileBytes(dir.File("game.txt"));
        return ShellTest::FileBytes(recording);
    }

    std::string const openbox = FindProgram("openbox");
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    TestSupport::TempDir dir;
    fs::path const shots = dir.File("shots");
    std::string const recording = dir.File("recording.txt");
    ShellTest::OutputTo const gameOutput{dir.File("game.txt")};
    ShellTest::OutputTo const windowManagerOutput{dir.File("openbox.txt"), ShellTest::WithErrors{}};
    std::unique_ptr<VirtualDisplay> display;
    std::unique_ptr<OutsideClient> outside;
    std::unique_ptr<Child> windowManager;
    std::unique_ptr<Child> game;
};

// How the window manager goes.
enum class Leaving { Killed, Ended, Replaced };

class WindowManagerLeavesTest : public WindowManagerRunTest, public testing::WithParamInterface<Leaving> {};

// The window manager's frame goes, and the server (or the window manager as it
// leaves) moves the window out of it: the window is unmapped and mapped again,
// and its focus goes. Once it can be seen again, the game draws and takes a
// click and a key, however the window manager went.
TEST_P(WindowManagerLeavesTest, TheGameDrawsAndTakesInputOnceItsWindowCanBeSeenAgain)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    Window const oldFrame = outside->ParentOf(window);

    std::unique_ptr<Child> successor;
    switch (GetParam()) {
    case Leaving::Killed: windowManager->Signal(SIGKILL); break;
    case Leaving::Ended: windowManager->Signal(SIGTERM); break;
    case Leaving::Replaced: successor = StartWindowManager({"--replace"}); break;
    }
    EXPECT_NE(windowManager->Wait(Patience), -1) << "the first window manager did not end";
    // Back on the root window with no window manager, or in the successor's frame.
    ASSERT_TRUE(WaitFor(
        [&] {
            Window const parent = outside->ParentOf(window);
            bool const placed = successor ? parent != outside->Root() && parent != oldFrame : parent == outside->Root();
            return placed && CanBeSeen(window);
        },
        Patience))
        << "the window did not come out of the window manager's frame viewable";

    EXPECT_TRUE(DrawsOn()) << "the game draws no frames while its window can be seen";
    int const typedAfter = NewestShot(shots);
    outside->ClickAndType(window, XK_a);
    EXPECT_TRUE(DrawsOn());
    std::string const recorded = Quit();
    std::vector<int> const keys = FramesRecorded(recorded, "key a down");
    ASSERT_EQ(keys.size(), 1u) << "the key was not taken:\n" << recorded;
    EXPECT_GE(keys[0], typedAfter);
    // A window manager may keep a click to itself (to focus the window, say).
    if (!successor) {
        EXPECT_EQ(FramesRecorded(recorded, "pointer down").size(), 1u) << "the click was not taken:\n" << recorded;
    }
}

INSTANTIATE_TEST_SUITE_P(HowTheWindowManagerGoes, WindowManagerLeavesTest,
                         testing::Values(Leaving::Killed, Leaving::Ended, Leaving::Replaced),
                         [](testing::TestParamInfo<Leaving> const& info) {
                             switch (info.param) {
                             case Leaving::Killed: return "Killed";
                             case Leaving::Ended: return "Ended";
                             case Leaving::Replaced: return "Replaced";
                             }
                             return "";
                         });

// The other side: an iconified window cannot be seen, and the game stays in
// the background (no frame drawn for whole seconds) until the window is mapped
// again, by anyone; then it draws on.
TEST_F(WindowManagerRunTest, AnIconifiedWindowKeepsTheGameInTheBackgroundUntilItIsMappedAgain)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";

    outside->Iconify(window);
    ASSERT_TRUE(WaitFor([&] { return !CanBeSeen(window); }, Patience)) << "openbox did not iconify the window";
    std::size_t const linesBefore = FpsLines(ShellTest::FileBytes(dir.File("game.txt"))).size();
    // Two whole seconds in a row with no frame, counted by the game itself.
    EXPECT_TRUE(WaitFor(
        [&] {
            std::vector<int> const counts = FpsLines(ShellTest::FileBytes(dir.File("game.txt")));
            return counts.size() >= linesBefore + 2 && counts.back() == 0 && counts[counts.size() - 2] == 0;
        },
        Patience))
        << "the game went on drawing while its window was iconified";

    outside->Map(window);
    ASSERT_TRUE(WaitFor([&] { return CanBeSeen(window); }, Patience)) << "openbox did not map the window";
    EXPECT_TRUE(DrawsOn()) << "the game did not come back when its window was mapped again";
    Quit();
}

} // namespace
