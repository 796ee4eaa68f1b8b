// The real program in a window on a virtual X server under a real window
// manager (Debian's openbox), which then leaves, is replaced, or iconifies the
// window: the game comes back whenever its window can be seen again and
// nothing that paused it still holds, and stays in the background while it
// cannot be seen. A manager that dies during the game's start never leaves it
// waiting for a window that is never shown, and a window never shown counts
// no frame. A game that a full-screen xterm covers and took the focus from
// stays still when the manager ends, killed or not. Under twm, which keeps no
// EWMH marks, the game believes none that openbox left; fluxbox and fvwm
// shade a window the game then counts as unseen, and a paused game's picture
// shows again once the shade ends; on another page of fvwm's desktop, wholly
// off the screen, the game stays still. A game shaded under xfwm4 plays once
// xfwm4 ends; a sticky window under awesome plays on another desktop; i3lock
// pauses the game while it locks.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <signal.h>

#include <array>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::FindProgram;
using ShellTest::FpsLines;
using ShellTest::FramesRecorded;
using ShellTest::GameWindowRun;
using ShellTest::PausedPicture;
using ShellTest::ShownMiddle;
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
        pager = std::make_unique<StandInManager>(display->Display());
        ASSERT_TRUE(pager->IsOpen());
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

    // Ends openbox and starts the manager in its place; false when it did
    // not take over (it redirects the root's maps once it runs, whether or
    // not it takes the manager selection).
    bool SwitchTo(std::vector<std::string> const& arguments, std::vector<std::string> const& environment = {})
    {
        windowManager->Signal(SIGTERM);
        if (windowManager->Wait(Patience) == -1 || !WaitFor([&] { return !pager->IsMapRedirected(); }, Patience)) {
            return false;
        }
        windowManager = StartProgram(arguments, environment);
        return WaitFor([&] { return pager->IsMapRedirected(); }, Patience);
    }
    // xfwm4, which reads its settings through xfconf's daemon over a D-Bus
    // session bus: a bus of the test's own, which starts that daemon when
    // asked, and takes it down as it ends. False when it did not take over.
    bool SwitchToXfwm4(std::string const& xfwm4)
    {
        std::string const bus = FindProgram("dbus-daemon");
        std::string const address = "unix:path=" + dir.File("bus");
        if (bus.empty()) {
            return false;
        }
        sessionBus = StartProgram({bus, "--session", "--nofork", "--address=" + address});
        return WaitFor([&] { return fs::exists(dir.File("bus")); }, Patience) &&
               SwitchTo({xfwm4, "--compositor=off"}, {"DBUS_SESSION_BUS_ADDRESS=" + address, "NO_AT_BRIDGE=1"}) &&
               FramesWindows();
    }
    // fvwm with a configuration that starts none of its modules, and the
    // lines given besides; skipped when it is not installed.
    bool SwitchToFvwm(std::string const& configuration = "")
    {
        std::string const fvwm = FindProgram("fvwm");
        if (fvwm.empty()) {
            return false;
        }
        std::ofstream(dir.File("fvwm.cfg")) << "Style * ClickToFocus\n" << configuration;
        return SwitchTo({fvwm, "-f", dir.File("fvwm.cfg")});
    }

    std::unique_ptr<Child> StartProgram(std::vector<std::string> const& arguments,
                                        std::vector<std::string> const& environment = {})
    {
        fs::create_directories(dir.Path() / "home");
        std::vector<std::string> all{"DISPLAY=:" + display->Display(), "HOME=" + dir.File("home"),
                                     "XDG_CONFIG_HOME=" + dir.File("home/config"),
                                     "XDG_CACHE_HOME=" + dir.File("home/cache")};
        all.insert(all.end(), environment.begin(), environment.end());
        return std::make_unique<Child>(arguments, all, windowManagerOutput.Get());
    }

    // Waits until the manager frames a window of the pager's, asking again
    // until it does: one that is still starting may drop a request, or
    // take the focus from the window it framed first. (Not for twm, which
    // has the user place a new window.)
    bool FramesWindows() const
    {
        Window const probe = pager->MakeWindowAt(0, 0, 32, 32, 0x808080);
        auto const framed = [&] {
            pager->Map(probe);
            return outside->ParentOf(probe) != outside->Root();
        };
        bool const framing = WaitFor(framed, Patience);
        outside->Destroy(probe);
        return framing;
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
    std::unique_ptr<Child> sessionBus; // xfwm4's
    std::unique_ptr<Child> windowManager;
    // A client that asks the manager for what a pager or a title bar's
    // button would, and takes the focus as another program does.
    std::unique_ptr<StandInManager> pager;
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
    IconifyAndBringBack(window, [&] { pager->Activate(window); });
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

// A full-screen xterm covers the game's window wholly and has the focus;
// then the manager ends. Killed, it leaves the windows to the server, which
// takes them out of its frames as they are; ended by SIGTERM, it takes them
// out itself, one after another, gives the xterm back its own size and the
// focus to the pointer's window. Either way the game lost the focus to the
// xterm, which nobody gave back to it: the game stays still, however the
// windows lie once the manager has gone.
class ACoveredGameWithoutTheFocusTest : public WindowManagerRunTest, public testing::WithParamInterface<int> {};

TEST_P(ACoveredGameWithoutTheFocusTest, StaysStillWhenTheManagerEnds)
{
    std::string const xterm = FindProgram("xterm");
    if (xterm.empty()) {
        GTEST_SKIP() << "xterm is not installed (Debian package xterm, installed by tools/install-deps.sh)";
    }
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    std::unique_ptr<Child> const terminal =
        StartProgram({xterm, "-fullscreen", "-geometry", "40x10+0+0", "-title", "over", "-e", "sleep", "1000"});
    Window term = 0;
    auto const covering = [&] {
        term = outside->FramedWindowTitled("over");
        auto const size = term != 0 ? outside->MappedSize(term) : std::nullopt;
        return size == std::pair{1024, 768};
    };
    ASSERT_TRUE(WaitFor(covering, Patience)) << "the xterm did not cover the screen";
    pager->Focus(term);
    // In a corner the game's window does not reach, wherever the windows go:
    // a game left under the pointer as the keys come to follow it has them.
    outside->MovePointerTo(1020, 764);
    EXPECT_TRUE(game->StaysStill()) << "the game played on after the xterm took the focus";

    windowManager->Signal(GetParam());
    ASSERT_NE(windowManager->Wait(Patience), -1) << "openbox did not end";
    ASSERT_TRUE(WaitFor(
        [&] {
            return outside->ParentOf(window) == outside->Root() && outside->ParentOf(term) == outside->Root() &&
                   CanBeSeen(window) && CanBeSeen(term);
        },
        Patience))
        << "the windows did not come out of openbox's frames viewable";
    EXPECT_TRUE(game->StaysStill()) << "the game played, though it had not the focus back:\n" << game->Printed();
}

INSTANTIATE_TEST_SUITE_P(HowTheManagerEnds, ACoveredGameWithoutTheFocusTest, testing::Values(SIGKILL, SIGTERM),
                         [](testing::TestParamInfo<int> const& info) {
                             return info.param == SIGKILL ? "Killed" : "EndedBySigterm";
                         });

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

// The same request answered late: openbox, stopped as the game starts, goes
// on and maps the window. The game counts no frame while its window was
// never shown, and counts those it draws once it is.
TEST_F(WindowManagerRunTest, AGameWhoseWindowTheManagerMapsLateCountsItsFramesFromThen)
{
    // Stopped once it frames windows: as it starts it may drop a request
    // that came meanwhile.
    ASSERT_TRUE(FramesWindows()) << "openbox framed no window";
    windowManager->Signal(SIGSTOP);
    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    ASSERT_TRUE(WaitFor([&] { return FpsLines(game->Printed()).size() >= 2; }, Patience))
        << "the game's start waits on the window manager";
    ASSERT_THAT(FpsLines(game->Printed()), testing::Each(0)) << "frames counted in a window never shown";
    windowManager->Signal(SIGCONT);
    auto const framed = [&] {
        Window const window = outside->FramedGameWindow();
        return window != 0 && FramedAnewAndSeen(window, 0);
    };
    ASSERT_TRUE(WaitFor(framed, Patience)) << "openbox did not map the window";
    EXPECT_TRUE(game->PlaysOn()) << "the game counts no frame in its window once shown:\n" << game->Printed();
    Quit();
}

// The same request never answered: the window is never shown, and the game
// counts no frame as drawn, in any second or at its end. A quit signal ends
// it as anywhere else, with its closing line.
TEST_F(WindowManagerRunTest, AGameWhoseWindowTheManagerNeverMapsCountsNoFrameAndQuitsOnASignal)
{
    // Stopped once it frames windows: owning the manager's selection, it may
    // not yet redirect maps, and the X server would map the window itself.
    ASSERT_TRUE(FramesWindows()) << "openbox framed no window";
    windowManager->Signal(SIGSTOP);
    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    ASSERT_TRUE(WaitFor([&] { return FpsLines(game->Printed()).size() >= 3; }, Patience))
        << "the game's start waits on the window manager";
    EXPECT_EQ(game->Quit(SIGINT), 0) << game->Printed();
    std::string const printed = game->Printed();
    EXPECT_THAT(FpsLines(printed), testing::Each(0)) << printed;
    EXPECT_THAT(printed, testing::HasSubstr("ended after 0 frames"));
    EXPECT_THAT(printed, testing::HasSubstr("progress kept"));
}

// fvwm stopped at moments throughout the game's start, from before its
// window is made to after it is shown, and killed a moment later: whatever
// fvwm had done of its work, the game shows its window and plays.
class ManagerKilledDuringTheStartTest : public WindowManagerRunTest, public testing::WithParamInterface<int> {};

TEST_P(ManagerKilledDuringTheStartTest, TheGameShowsItsWindowAndPlays)
{
    if (FindProgram("fvwm").empty()) {
        GTEST_SKIP() << "fvwm is not installed (Debian package fvwm, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(SwitchToFvwm()) << "fvwm did not start in openbox's place";
    ASSERT_TRUE(WaitFor([&] { return outside->WindowManagerOwner() != 0; }, Patience)) << "fvwm did not take the selection";
    Child& manager = *windowManager;

    game = std::make_unique<GameWindowRun>(*display, dir.Path());
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    manager.Signal(SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    manager.Signal(SIGKILL);

    ExpectShownAndPlaying();
    Quit();
}

// Milliseconds from the game's start to fvwm's stop.
INSTANTIATE_TEST_SUITE_P(MillisecondsIntoTheStart, ManagerKilledDuringTheStartTest,
                         testing::Values(0, 100, 200, 300, 400, 500, 600, 700, 800, 900, 1000, 1500));

// openbox, left on its second desktop, ends; twm, which keeps no EWMH
// marks and takes no manager selection, takes the game's window over and
// shows it. The desktops openbox marked (the current one 1, the window's 0)
// are stale: the game plays, and says nothing of them.
TEST_F(WindowManagerRunTest, AGameShownByTwmAfterOpenboxLeftItOnAnotherDesktopPlays)
{
    std::string const twm = FindProgram("twm");
    if (twm.empty()) {
        GTEST_SKIP() << "twm is not installed (Debian package twm, installed by tools/install-deps.sh)";
    }
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    pager->AskForDesktop(1);
    ASSERT_TRUE(WaitFor([&] { return !CanBeSeen(window); }, Patience)) << "openbox did not show another desktop";
    EXPECT_TRUE(game->StaysStill()) << "the game played on another desktop";

    ASSERT_TRUE(SwitchTo({twm})) << "twm did not start in openbox's place";
    ASSERT_TRUE(WaitFor([&] { return outside->ParentOf(window) != outside->Root() && CanBeSeen(window); }, Patience))
        << "twm did not take the window over and show it";
    EXPECT_TRUE(game->DrawsOn()) << "the game believed the marks of the manager that had gone:\n" << game->Printed();
    // Asking after the check window openbox named as it ended (gone with it)
    // is no X error the game prints. (SDL's own requests about the frame
    // openbox left may meet that gone too, as after any manager that ends:
    // those are said as any refused request of SDL's is.)
    EXPECT_THAT(game->Printed(), testing::Not(testing::HasSubstr(" in X_GetProperty")));
}

// A manager that shades the window to its title bar may keep it mapped and
// focused (fluxbox), or give the focus back to it while shaded (fvwm): a
// shaded window cannot be seen, and the game stays still, focus or not,
// until the shade is undone.
class AShadedWindowTest : public WindowManagerRunTest, public testing::WithParamInterface<char const*> {};

TEST_P(AShadedWindowTest, KeepsTheGameStillUntilTheShadeIsUndone)
{
    std::string const program = FindProgram(GetParam());
    if (program.empty()) {
        GTEST_SKIP() << GetParam() << " is not installed (installed by tools/install-deps.sh)";
    }
    bool const fvwm = std::string(GetParam()) == "fvwm";
    ASSERT_TRUE(fvwm ? SwitchToFvwm() : SwitchTo({program})) << GetParam() << " did not start in openbox's place";
    ASSERT_TRUE(FramesWindows()) << GetParam() << " framed no window";
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or " << GetParam() << " did not frame its window";

    pager->AskToShade(window, true);
    ASSERT_TRUE(WaitFor([&] { return pager->HasNetState(window, "_NET_WM_STATE_SHADED"); }, Patience))
        << GetParam() << " did not shade the window";
    pager->Focus(window);
    EXPECT_TRUE(game->StaysStill()) << "the game played while shaded";
    pager->AskToShade(window, false);
    pager->Focus(window);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once the shade was undone";
}

INSTANTIATE_TEST_SUITE_P(EachManager, AShadedWindowTest, testing::Values("fluxbox", "fvwm"),
                         [](testing::TestParamInfo<char const*> const& info) { return std::string(info.param); });

// fvwm's desktop is two pages wide: a switch to the second (as its pager or
// edge scrolling does) moves every window a screen's width to the left,
// wholly off the screen, while the game keeps the focus. Nothing of the
// window can be seen, and the game stays still until the first page is back.
TEST_F(WindowManagerRunTest, AGameOnAnotherPageOfFvwmsDesktopStaysStillUntilItsPageIsBack)
{
    if (FindProgram("fvwm").empty()) {
        GTEST_SKIP() << "fvwm is not installed (Debian package fvwm, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(SwitchToFvwm("DesktopSize 2x1\n")) << "fvwm did not start in openbox's place";
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or fvwm did not frame its window";
    std::pair<int, int> const place = pager->PlaceOf(window);

    pager->AskForViewport(1024, 0);
    ASSERT_TRUE(WaitFor([&] { return pager->PlaceOf(window).first == place.first - 1024; }, Patience))
        << "fvwm did not show the second page";
    pager->Focus(window);
    EXPECT_TRUE(game->StaysStill()) << "the game played on another page";
    ASSERT_EQ(pager->Focused(), window) << "the game's window lost the focus on the other page";
    pager->AskForViewport(0, 0);
    ASSERT_TRUE(WaitFor([&] { return pager->PlaceOf(window) == place; }, Patience))
        << "fvwm did not show the first page again";
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once its page was back";
    Quit();
}

// How the shade of a paused game's window ends.
enum class ShadeEnd { Undone, ManagerKilled };

class APausedGamesShadedWindowTest : public WindowManagerRunTest, public testing::WithParamInterface<ShadeEnd> {};

// fvwm shades the window of a game paused by a focus loss to another
// client's window; then the shade is undone, or fvwm is killed: the window
// is back on the root, and the other window too, though the focus fell from
// it as fvwm let it go. The focus is not the game's: the game does not play,
// but its picture shows in its window again.
TEST_P(APausedGamesShadedWindowTest, ShowsTheGamesPictureAgainOnceTheShadeEnds)
{
    if (FindProgram("fvwm").empty()) {
        GTEST_SKIP() << "fvwm is not installed (Debian package fvwm, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(SwitchToFvwm()) << "fvwm did not start in openbox's place";
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or fvwm did not frame its window";
    std::vector<std::array<int, 3>> const picture = PausedPicture(*game, *outside, *pager, window);
    ASSERT_FALSE(picture.empty()) << "the game did not pause at its title screen";

    pager->AskToShade(window, true);

    ASSERT_TRUE(WaitFor([&] { return ShownMiddle(*outside, window) != picture; }, Patience)) << "fvwm did not shade it";
    if (GetParam() == ShadeEnd::ManagerKilled) {
        windowManager->Signal(SIGKILL);
        ASSERT_NE(windowManager->Wait(Patience), -1) << "fvwm did not end";
    } else {
        pager->AskToShade(window, false);
    }
    EXPECT_TRUE(WaitFor([&] { return ShownMiddle(*outside, window) == picture; }, Patience))
        << "the game's picture did not show again";
    EXPECT_TRUE(game->StaysStill()) << "the game played without the focus";
}

INSTANTIATE_TEST_SUITE_P(HowTheShadeEnds, APausedGamesShadedWindowTest,
                         testing::Values(ShadeEnd::Undone, ShadeEnd::ManagerKilled),
                         [](testing::TestParamInfo<ShadeEnd> const& info) {
                             return info.param == ShadeEnd::Undone ? "Undone" : "ManagerKilled";
                         });

// A screen locker (i3lock) puts a window over the whole screen and grabs
// the keyboard and the pointer, while the focus stays with the game's
// window: the game pauses for as long as it locks, and plays on once it ends.
TEST_F(WindowManagerRunTest, TheGamePausesWhileI3lockLocksTheScreen)
{
    std::string const i3lock = FindProgram("i3lock");
    if (i3lock.empty()) {
        GTEST_SKIP() << "i3lock is not installed (Debian package i3lock, installed by tools/install-deps.sh)";
    }
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or openbox did not frame its window";
    ASSERT_TRUE(WaitFor([&] { return pager->Focused() == window; }, Patience)) << "openbox did not focus the game";

    std::unique_ptr<Child> const locker = StartProgram({i3lock, "--nofork"});
    EXPECT_TRUE(game->StaysStill()) << "the game played on under the locker";
    locker->Signal(SIGTERM);
    ASSERT_NE(locker->Wait(Patience), -1) << "i3lock did not end";
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once the screen was unlocked";
    Quit();
}

// awesome marks a window shown on every desktop sticky, but keeps the
// desktop it was on as its desktop: on another desktop the window is on the
// screen, and the game plays.
TEST_F(WindowManagerRunTest, AStickyWindowUnderAwesomePlaysOnAnotherDesktop)
{
    std::string const awesome = FindProgram("awesome");
    if (awesome.empty()) {
        GTEST_SKIP() << "awesome is not installed (Debian package awesome, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(SwitchTo({awesome}) && FramesWindows()) << "awesome did not start in openbox's place";
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or awesome did not frame its window";

    pager->AskForNetState(window, "_NET_WM_STATE_STICKY", true);
    ASSERT_TRUE(WaitFor([&] { return pager->HasNetState(window, "_NET_WM_STATE_STICKY"); }, Patience))
        << "awesome did not make the window sticky";
    pager->AskForDesktop(2);
    ASSERT_TRUE(WaitFor([&] { return pager->CurrentDesktop() == 2ul; }, Patience)) << "awesome showed no other desktop";
    ASSERT_TRUE(CanBeSeen(window)) << "awesome did not keep the sticky window on the screen";
    EXPECT_TRUE(game->PlaysOn()) << "the game did not play in a sticky window on another desktop";
    Quit();
}

// xfwm4 shades the game's window: it takes the focus to its frame and
// unmaps the window. (Whether the game hears of the focus going before the
// unmap depends on timing: here a pager takes it to the frame first, while
// the window can be seen, so that the loss holds.) Then xfwm4 ends, its
// frame gone and the focus with it, and the window is back on the root with
// no manager. Nobody is left to give the focus back: the game plays once its
// window can be seen.
TEST_F(WindowManagerRunTest, AGameShadedUnderXfwm4PlaysOnceXfwm4Ends)
{
    std::string const xfwm4 = FindProgram("xfwm4");
    if (xfwm4.empty()) {
        GTEST_SKIP() << "xfwm4 is not installed (Debian package xfwm4, installed by tools/install-deps.sh)";
    }
    ASSERT_TRUE(SwitchToXfwm4(xfwm4)) << "xfwm4 did not start in openbox's place:\n"
                                      << ShellTest::FileBytes(dir.File("manager.txt"));
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or xfwm4 did not frame its window";

    pager->Focus(outside->ParentOf(window));
    ASSERT_TRUE(game->StaysStill()) << "the game played on without the focus";
    pager->AskToShade(window, true);
    ASSERT_TRUE(WaitFor([&] { return pager->HasNetState(window, "_NET_WM_STATE_SHADED"); }, Patience))
        << "xfwm4 did not shade the window";
    EXPECT_TRUE(game->StaysStill()) << "the game played while shaded";
    windowManager->Signal(SIGTERM);
    ASSERT_NE(windowManager->Wait(Patience), -1) << "xfwm4 did not end";
    ASSERT_TRUE(WaitFor([&] { return outside->ParentOf(window) == outside->Root() && CanBeSeen(window); }, Patience))
        << "the window did not come back on the root";
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play once its window could be seen:\n" << game->Printed();
    Quit();
}

} // namespace
