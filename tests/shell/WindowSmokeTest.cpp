// Opens the real program's window on a virtual X server, lets it draw, sends
// it a quit and expects a clean exit.
#include "ProcessHelpers.h"
#include "persistence/PersistentData.h"
#include "persistence/GraphicsSettings.h"
#include "services/PlatformBridges.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::OutsideClient;
using ShellTest::VirtualDisplay;
using ShellTest::WaitFor;
using ShellTest::WindowEnvironment;

// The sample game shows no alert at start, so this holds whether or not SDL
// can show a message box on the display.
TEST(WindowSmokeTest, TheWindowOpensDrawsFramesAndAQuitEndsItWithExitStatusZero)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh): "
                        "the window smoke test did not run";
    }
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    ASSERT_TRUE(fs::exists(rux)) << rux << " is not built";
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: nothing to run";
    }
    VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";

    TestSupport::TempDir dir;
    std::string const shots = dir.File("shots");
    Child game({rux, "--documents", dir.File("docs"), "--size", "480x320", "--screenshot", shots + "@10"},
               WindowEnvironment(display));
    ASSERT_TRUE(game.Started());
    bool const drew = WaitFor([&] { return fs::exists(fs::path(shots) / "frame-000020.png"); }, std::chrono::seconds(60));
    game.Signal(SIGTERM);
    int const status = game.Wait(std::chrono::seconds(60));
    EXPECT_TRUE(drew) << "no frames were drawn in the window";
    EXPECT_EQ(status, 0);
}

// A game folder without a project shows its error in a box and would end
// when the box is dismissed. Nobody answers: a quit must close the box and
// end the program at once. The program is run from a folder of its own with a
// stand-in box program beside it, one that stays open until it is ended, so
// the box is open whether or not SDL could show one on this display.
TEST(WindowSmokeTest, AQuitWithAnAlertOpenClosesItAndEndsTheProgram)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";

    TestSupport::TempDir dir;
    fs::path const bin = dir.Path() / "bin";
    fs::create_directories(bin);
    fs::copy_file(std::string(RUX_BINARY_DIR) + "/src/rux", bin / "rux");
    // The stand-in names itself: the game has other short-lived children (the
    // sound device is probed in one), which are not the box.
    std::string const boxPidFile = dir.File("box.pid");
    std::ofstream(bin / "rux-alert") << "#!/bin/sh\necho $$ > '" << boxPidFile << "'\nexec sleep 600\n";
    fs::permissions(bin / "rux-alert", fs::perms::owner_all);
    fs::create_directories(dir.Path() / "bundle");

    Child game({(bin / "rux").string(), "--bundle", dir.File("bundle"), "--documents", dir.File("docs"), "--size",
                "480x320"},
               WindowEnvironment(display));
    ASSERT_TRUE(game.Started());
    auto const isChild = [&](pid_t pid) {
        std::vector<pid_t> const children = ShellTest::ChildrenOf(game.Pid());
        return std::find(children.begin(), children.end(), pid) != children.end();
    };
    pid_t box = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::string const named = ShellTest::FileBytes(boxPidFile);
            box = named.find('\n') != std::string::npos ? static_cast<pid_t>(std::stoi(named)) : 0;
            return box > 0 && isChild(box);
        },
        std::chrono::seconds(60)))
        << "the error's box was not opened";
    // The box stays open; the game goes on waiting for nobody.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(isChild(box));

    game.Signal(SIGTERM);
    // The box sleeps for ten minutes: a game that waited for it would cross this
    // bound, one that quits does so well inside it on a crowded machine too.
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 1) << "the error ends the run with status 1, the quit at once";
    EXPECT_NE(::kill(box, 0), 0) << "the box program still runs";
}

// The display choice kept from an earlier run is applied by the window at
// start, on the main thread, and the game then draws at the new size.
TEST(WindowSmokeTest, TheStoredDisplayChoiceResizesTheWindowAndTheGameDrawsAtItsSize)
{
    std::string const xvfb = FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh)";
    }
    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    if (!fs::exists(std::string(RUX_BINARY_DIR) + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built: there is no project to keep the choice";
    }
    VirtualDisplay display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";

    TestSupport::TempDir dir;
    std::string const docs = dir.File("docs");
    fs::create_directories(docs);
    {
        App::PersistentData data(docs);
        App::StoreGraphicsSettings(data, {1024, 768}, "windowed");
    }
    std::string const shots = dir.File("shots");
    Child game({rux, "--documents", docs, "--size", "480x320", "--screenshot", shots + "@10"},
               WindowEnvironment(display));
    ASSERT_TRUE(game.Started());
    std::string const later = (fs::path(shots) / "frame-000060.png").string();
    bool const drew = WaitFor([&] { return fs::exists(later); }, std::chrono::seconds(60));
    game.Signal(SIGTERM);
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 0);
    ASSERT_TRUE(drew) << "no frames were drawn in the window";
    int width = 0;
    int height = 0;
    ShellTest::ReadPng(later, width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 768);
}

// The size of the newest screenshot in dir, or 0 by 0.
std::pair<int, int> NewestShotSize(fs::path const& dir)
{
    std::string newest;
    std::error_code error;
    for (auto const& entry : fs::directory_iterator(dir, error)) {
        newest = std::max(newest, entry.path().string());
    }
    int width = 0;
    int height = 0;
    try {
        if (!newest.empty()) {
            ShellTest::ReadPng(newest, width, height);
        }
    } catch (std::exception const&) {
        return {0, 0}; // still being written
    }
    return {width, height};
}

// The sample game in a window on a virtual display, and a client of that
// display standing outside the game.
class OutsideWindowTest : public ShellTest::GameDisplayTest {
protected:
    // Starts the game with a screenshot every 5 frames into shots (its
    // standard output goes to output.txt) and, once it has drawn, finds its
    // window: 0 when it drew nothing or has no window titled Rux.
    Window StartGame()
    {
        game = std::make_unique<Child>(std::vector<std::string>{rux, "--documents", dir.File("docs"), "--size",
                                                                "480x320", "--screenshot", shots.string() + "@5"},
                                       WindowEnvironment(*display), toFile.Get());
        bool const drew = game->Started() && WaitFor([&] { return fs::exists(ShellTest::FramePath(shots, 20)); },
                                                     std::chrono::seconds(60));
        return drew ? outside->GameWindow() : 0;
    }

    std::string const rux = std::string(RUX_BINARY_DIR) + "/src/rux";
    TestSupport::TempDir dir;
    fs::path const shots = dir.File("shots");
    std::string const output = dir.File("output.txt");
    ShellTest::OutputTo const toFile{output};
    std::unique_ptr<Child> game;
};

// In a window too, a signal in the first moments after main began (while SDL
// starts, the window opens and the game loads) quits with status 0: SDL keeps
// the game's handler instead of installing its own.
TEST_F(OutsideWindowTest, ASignalInTheFirstMomentsOfAWindowRunQuitsWithExitStatusZero)
{
    for (int run = 0; run < 8; ++run) {
        TestSupport::TempDir docs;
        Child early({rux, "--documents", docs.File("docs"), "--size", "480x320"}, WindowEnvironment(*display),
                    toFile.Get());
        ASSERT_TRUE(early.Started());
        int const signal = run % 2 == 0 ? SIGTERM : SIGINT;
        EXPECT_EQ(ShellTest::SignalAfterMainBegan(early, std::chrono::milliseconds(40 * run), signal), 0)
            << (signal == SIGINT ? "SIGINT " : "SIGTERM ") << 40 * run << " ms after main began";
    }
}

// A window resized from outside (a tiling window manager, xdotool): the game
// draws at the size the window ends up with, larger or smaller, as it does at
// start, so the picture fits the window and touches land on what is drawn.
TEST_F(OutsideWindowTest, AWindowResizedFromOutsideIsDrawnAtItsNewSize)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing or has no window titled Rux";

    for (std::pair<int, int> const& size : {std::pair{720, 400}, std::pair{400, 300}}) {
        // Named apart: clang lets no lambda capture a structured binding.
        int const width = size.first;
        int const height = size.second;
        outside->Resize(window, width, height);
        std::pair<int, int> drawn;
        EXPECT_TRUE(WaitFor(
            [&] {
                drawn = NewestShotSize(shots);
                return drawn == std::pair{width, height};
            },
            std::chrono::seconds(60)))
            << "resized to " << width << "x" << height << ", drawn at " << drawn.first << "x" << drawn.second;
    }
    game->Signal(SIGTERM);
    EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0);
}

// A window destroyed from outside (another client's XDestroyWindow, as
// xdotool windowclose does) ends the game as a close does: progress
// committed, the closing line printed, exit status 0.
TEST_F(OutsideWindowTest, AWindowDestroyedFromOutsideEndsTheGameAsACloseDoes)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing or has no window titled Rux";

    outside->Destroy(window);
    EXPECT_EQ(game->Wait(std::chrono::seconds(60)), 0);
    std::string const printed = ShellTest::FileBytes(output);
    EXPECT_THAT(printed, testing::HasSubstr("(exit status 0)"));
    EXPECT_THAT(printed, testing::HasSubstr("progress kept in " + dir.File("docs")));
}

} // namespace
