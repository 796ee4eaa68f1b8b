// The real program in a window on a virtual X server under a real window
// manager (Debian's openbox), which then leaves, is replaced, or iconifies the
// window: the game comes back whenever its window can be seen again and
// nothing that paused it still holds, and stays in the background while it
// cannot be seen. A manager that dies during the game's start never leaves it
// waiting for a window that is never shown.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::FramesRecorded;
using ShellTest::GameWindowRun;
using ShellTest::StandInManager;
using ShellTest::WaitFor;
using ShellTest::WindowPatience;

constexpr auto Patience = WindowPatience;

// The sample game in a window under a window manager on a virtual display of
// its own.
class WindowManagerRunTest : public ShellTest::GameDisplayTest {
protected:
    void SetUp() override
    {
        if (openbox.empty()) {
            GTEST_SKIP() << "openbox is not installed (Debian package openbox, installed by tools/install-deps.sh)";
        }
        GameDisplayTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        windowManager = StartWindowManager({});
        ASSERT_TRUE(WaitFor([&] { return outside->WindowManagerOwner() != 0; }, Patience)) << "openbox did not start";
    }

    // openbox with a home of its own, so that no configuration of the
    // machine's user is read or written.
    std::unique_ptr<Child> StartWindowManager(std::vector<std::string> const& options)
    {
        std::vector<std::string> arguments{openbox, "--sm-disable"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        return StartProgram(arguments);
    }

    std::unique_ptr<Child> StartProgram(std::vector<std::string> const& arguments)
    {
        fs::create_directories(dir.Path() / "home");
        return std::make_unique<Child>(arguments,
                                       std::vector<std::string>{"DISPLAY=:" + display->Display(),
                                                                "HOME=" + dir.File("home"),
                                                                "XDG_CONFIG_HOME=" + dir.File("home/config"),
                                                                "XDG_CACHE_HOME=" + dir.File("home/cache")},
                                       windowManagerOutput.Get());
    }

    bool CanBeSeen(Window window) const { return outside->MappedSize(window).has_value(); }
    // Whether the window sits in a frame other than the one given, and can
    // be seen.
    bool FramedAnewAndSeen(Window window, Window oldFrame) const
    {
        Window const parent = outside->ParentOf(window);
        return parent != 0 && parent != outside->Root() && parent != oldFrame && CanBeSeen(window);
    }

    // Starts the game and waits until the window manager has framed its
    // window and it has drawn. The game's window, or 0.
    Window StartGame()
    {
        game = std::make_unique<GameWindowRun>(*display, dir.Path());
        Window window = 0;
        auto const framedAndDrawing = [&] {
            window = outside->FramedGameWindow();
            return window != 0 && FramedAnewAndSeen(window, 0) && game->NewestFrame() >= 20;
        };
        bool const framed = game->Process().Started() && WaitFor(framedAndDrawing, Patience);
        return framed ? window : 0;
    }

    // Iconifies the window: the game stays in the background (no frame drawn
    // for whole seconds) until bringBack makes the window seen again; then it
    // draws on.
    void IconifyAndBringBack(Window window, std::function<void()> const& bringBack)
    {
        outside->Iconify(window);
        ASSERT_TRUE(WaitFor([&] { return !CanBeSeen(window); }, Patience)) << "openbox did not iconify the window";
        EXPECT_TRUE(game->StaysStill()) << "the game went on drawing while its window was iconified";
        bringBack();
        ASSERT_TRUE(WaitFor([&] { return CanBeSeen(window); }, Patience)) << "openbox did not show the window again";
        EXPECT_TRUE(game->DrawsOn()) << "the game did not come back when its window could be seen again";
    }

    // Expects the game's window, left on the root by a manager that died,
    // to be shown, and the game to play in it.
    void ExpectShownAndPlaying() const
    {
        auto const shown = [&] {
            Window const window = outside->GameWindow();
            return window != 0 && CanBeSeen(window);
        };
        EXPECT_TRUE(WaitFor(shown, Patience)) << "the game's window was never shown";
        EXPECT_TRUE(game->DrawsOn()) << "the game does not play in its window";
    }

    // Quits the game; its recording, once it ended with status 0.
    std::string Quit()
    {
        EXPECT_EQ(game->Quit(), 0) << game->Printed();
        return game->Recording();
    }

    std::string const openbox = FindProgram("openbox");
    TestSupport::TempDir dir;
    ShellTest::OutputTo const windowManagerOutput{dir.File("manager.txt"), ShellTest::WithErrors{}};
    std::unique_ptr<Child> windowManager;
    std::unique_ptr<GameWindowRun> game;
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
            return successor ? FramedAnewAndSeen(window, oldFrame)
                             : outside->ParentOf(window) == outside->Root() && CanBeSeen(window);
        },
        Patience))
        << "the window did not come out of the window manager's frame viewable";

    EXPECT_TRUE(game->DrawsOn()) << "the game draws no frames while its window can be seen";
    int const typedAfter = game->NewestFrame();
    outside->ClickAndType(window, XK_a);
    EXPECT_TRUE(game->DrawsOn());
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

    IconifyAndBringBack(window, [&] { outside->Map(window); });
    Quit();
}

// Managers come and go around an iconified window: one replaces the first,
// ends (the window comes back on the root, and the game plays), and a third
// takes the window over. Minimised under that one, the window cannot be
// seen, and the game stays in the background whatever came before.
TEST_F(WindowManagerRunTest, AWindowIconifiedUnderAManagerThatTookItOverKeepsTheGameInTheBackground)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    outside->Iconify(window);
    ASSERT_TRUE(WaitFor([&] { return !CanBeSeen(window); }, Patience)) << "openbox did not iconify the window";

    std::unique_ptr<Child> const second = StartWindowManager({"--replace"});
    ASSERT_NE(windowManager->Wait(Patience), -1) << "the first window manager did not end";
    ASSERT_TRUE(WaitFor([&] { return outside->WindowManagerOwner() != 0; }, Patience)) << "openbox did not start";
    second->Signal(SIGTERM);
    ASSERT_NE(second->Wait(Patience), -1) << "the second window manager did not end";
    ASSERT_TRUE(WaitFor([&] { return outside->ParentOf(window) == outside->Root() && CanBeSeen(window); }, Patience))
        << "the window did not come back when its manager ended";
    EXPECT_TRUE(game->DrawsOn()) << "the game draws no frames while its window can be seen";

    std::unique_ptr<Child> const third = StartWindowManager({});
    ASSERT_TRUE(WaitFor([&] { return outside->ParentOf(window) != outside->Root(); }, Patience))
        << "the third window manager did not take the window over";
    // (This openbox leaves a window it took over iconified as a map
    // request; a task bar's activation restores it.)
    IconifyAndBringBack(window, [&] { StandInManager(display->Display()).Activate(window); });
    Quit();
}

// Another window covers the game's and takes the focus: the game pauses.
// Replacing the manager moves both windows out of one frame and into
// another, with no focus given back: the game stays paused, however long its
// window can be seen, until the focus comes back to it.
TEST_F(WindowManagerRunTest, ACoveredGameThatLostTheFocusStaysPausedWhenTheManagerIsReplaced)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    StandInManager other(display->Display());
    Window const cover = other.MakeWindow(true);
    ASSERT_TRUE(WaitFor([&] { return CanBeSeen(cover); }, Patience)) << "openbox did not map the covering window";
    other.Focus(cover);
    EXPECT_TRUE(game->StaysStill()) << "the game played on after another window took the focus";

    Window const oldFrame = outside->ParentOf(window);
    std::unique_ptr<Child> const successor = StartWindowManager({"--replace"});
    ASSERT_NE(windowManager->Wait(Patience), -1) << "the first window manager did not end";
    ASSERT_TRUE(WaitFor([&] { return FramedAnewAndSeen(window, oldFrame); }, Patience))
        << "the successor did not frame the game's window";
    ASSERT_NE(other.Focused(), window);
    EXPECT_TRUE(game->StaysStill()) << "the game played while it had lost the focus, once the manager was replaced";

    other.Focus(window);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on when the focus came back to it";
    Quit();
}

// A window manager that stops answering holds the game's request to map its
// window; killed then, it never answers it, and nobody else would. The start
// does not wait for the window, and the game shows it itself once no manager
// is left to ask.
TEST_F(WindowManagerRunTest, AManagerThatDiesBeforeMappingTheWindowLeavesTheGameShowingItAndPlaying)
{
    windowManager->Signal(SIGSTOP);
    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    ASSERT_TRUE(game->HasStarted()) << "the game's start waits on the window manager";

    windowManager->Signal(SIGKILL);
    ExpectShownAndPlaying();
    Quit();
}

// The same request never answered: a quit signal ends the game as anywhere
// else, with its closing line.
TEST_F(WindowManagerRunTest, AQuitSignalEndsAGameWhoseWindowTheManagerNeverMaps)
{
    windowManager->Signal(SIGSTOP);
    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    ASSERT_TRUE(game->HasStarted()) << "the game's start waits on the window manager";
    EXPECT_EQ(game->Quit(SIGINT), 0) << game->Printed();
    EXPECT_THAT(game->Printed(), testing::HasSubstr("progress kept"));
}

// fvwm stopped at moments throughout the game's start, from before its
// window is made to after it is shown, and killed a moment later: whatever
// fvwm had done of its work, the game shows its window and plays.
class ManagerKilledDuringTheStartTest : public WindowManagerRunTest, public testing::WithParamInterface<int> {};

TEST_P(ManagerKilledDuringTheStartTest, TheGameShowsItsWindowAndPlays)
{
    std::string const fvwm = FindProgram("fvwm");
    if (fvwm.empty()) {
        GTEST_SKIP() << "fvwm is not installed (Debian package fvwm, installed by tools/install-deps.sh)";
    }
    // fvwm in openbox's place, with a configuration that starts none of its
    // modules.
    windowManager->Signal(SIGTERM);
    ASSERT_NE(windowManager->Wait(Patience), -1) << "openbox did not end";
    std::ofstream(dir.File("fvwm.cfg")) << "Style * ClickToFocus\n";
    std::unique_ptr<Child> const manager = StartProgram({fvwm, "-f", dir.File("fvwm.cfg")});
    ASSERT_TRUE(WaitFor([&] { return outside->WindowManagerOwner() != 0; }, Patience)) << "fvwm did not start";

    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    manager->Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager->Signal(SIGKILL);

    ExpectShownAndPlaying();
    Quit();
}

// Milliseconds from the game's start to fvwm's stop.
INSTANTIATE_TEST_SUITE_P(MillisecondsIntoTheStart, ManagerKilledDuringTheStartTest,
                         testing::Values(0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1500));

} // namespace
