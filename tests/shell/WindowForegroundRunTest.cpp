// The real program in a window on a virtual X server with no window manager
// of its own: a client standing in for one marks the game's window, moves it
// or takes the focus, one fact at a time. The game plays only while its
// window can be seen and no focus loss that paused it still holds; each fact
// alone stops it, and undoing it lets it play on; moved wholly off the
// screen, it stays still until a part of it is back. Marks count only while
// a manager that keeps them runs. A screen locker pauses it while it locks; a
// grab that leaves it in sight does not. With no manager a click gives the
// game the focus back, the pointer's leaving for another window, beside it
// or over it, gives it up and its coming back takes it again, and a paused
// game's picture shows again when uncovered.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <ostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using ShellTest::FramesRecorded;
using ShellTest::GameWindowRun;
using ShellTest::PausedPicture;
using ShellTest::ShownMiddle;
using ShellTest::StandInManager;
using ShellTest::WaitFor;
using ShellTest::WindowPatience;

// What is done to the game's window.
using Act = std::function<void(StandInManager&, Window)>;

class WindowForegroundRunTest : public ShellTest::GameDisplayTest {
protected:
    void SetUp() override
    {
        GameDisplayTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            manager = std::make_unique<StandInManager>(display->Display());
            ASSERT_TRUE(manager->IsOpen());
        }
    }

    // Starts the game and waits until its window can be seen and it has
    // drawn. The game's window, or 0.
    Window StartGame()
    {
        game = std::make_unique<GameWindowRun>(*display, dir.Path());
        Window window = 0;
        auto const drawing = [&] {
            window = outside->GameWindow();
            return window != 0 && outside->MappedSize(window) && game->NewestFrame() >= 20;
        };
        return game->Process().Started() && WaitFor(drawing, WindowPatience) ? window : 0;
    }

    // Starts two games, the second once the first has drawn, each taking the
    // focus as its window appears, and moves their windows to those places
    // on the screen, the second's above. Their windows; none when one drew
    // nothing or its window cannot be seen.
    std::optional<std::pair<Window, Window>> StartTwoGames(std::pair<int, int> firstAt, std::pair<int, int> secondAt)
    {
        Window const first = StartGame();
        if (first == 0) {
            return std::nullopt;
        }
        second = std::make_unique<GameWindowRun>(*display, secondDir.Path());
        Window other = 0;
        auto const drawing = [&] {
            for (Window const window : outside->WindowsTitled("Rux")) {
                other = window != first ? window : other;
            }
            return other != 0 && outside->MappedSize(other) && second->NewestFrame() >= 20;
        };
        if (!second->Process().Started() || !WaitFor(drawing, WindowPatience)) {
            return std::nullopt;
        }
        manager->Move(first, firstAt.first, firstAt.second);
        manager->Move(other, secondAt.first, secondAt.second);
        manager->Raise(other);
        return std::pair{first, other};
    }

    void TearDown() override
    {
        if (game && game->Process().Started()) {
            EXPECT_EQ(game->Quit(), 0) << game->Printed();
        }
    }

    TestSupport::TempDir dir;
    TestSupport::TempDir secondDir;
    std::unique_ptr<StandInManager> manager;
    std::unique_ptr<GameWindowRun> game;
    std::unique_ptr<GameWindowRun> second;
};

// One fact that keeps the window from being seen, or paused: how it is
// brought about and undone.
struct Fact {
    char const* name;
    Act bring;
    Act undo;
};

void PrintTo(Fact const& fact, std::ostream* out) { *out << fact.name; }

class AFactThatStopsTheGameTest : public WindowForegroundRunTest, public testing::WithParamInterface<Fact> {};

TEST_P(AFactThatStopsTheGameTest, HoldsItStillUntilUndone)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    GetParam().bring(*manager, window);
    EXPECT_TRUE(game->StaysStill()) << "the game played on";
    GetParam().undo(*manager, window);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once the fact was undone";
}

Fact const FactsThatStopTheGame[] = {
    // Mapped itself, but in a parent that is not: the window cannot be seen.
    {"MappedInAnUnmappedParent",
     [](StandInManager& m, Window window) { m.MoveIntoUnmappedParent(window); },
     [](StandInManager& m, Window /*window*/) { m.MapParent(); }},
    // A compositing manager may keep a minimised window mapped: only its
    // marks tell.
    {"IconicUnderAManager",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
         m.SetWmState(window, IconicState);
     },
     [](StandInManager& m, Window window) { m.SetWmState(window, NormalState); }},
    {"HiddenUnderAnEwmhManager",
     [](StandInManager& m, Window window) {
         m.BecomeEwmhManager();
         m.SetNetState(window, "_NET_WM_STATE_HIDDEN");
     },
     [](StandInManager& m, Window window) { m.SetNetState(window, nullptr); }},
    // Some managers (fluxbox, twm) take no manager selection: redirecting
    // the root's maps makes them one.
    {"HiddenUnderAnEwmhManagerThatTakesNoSelection",
     [](StandInManager& m, Window window) {
         m.RedirectMaps();
         m.AnnounceEwmh();
         m.SetNetState(window, "_NET_WM_STATE_HIDDEN");
     },
     [](StandInManager& m, Window window) { m.SetNetState(window, nullptr); }},
    // Shaded to its title bar, a window may stay mapped and keep the focus.
    {"ShadedUnderAnEwmhManager",
     [](StandInManager& m, Window window) {
         m.BecomeEwmhManager();
         m.SetNetState(window, "_NET_WM_STATE_SHADED");
     },
     [](StandInManager& m, Window window) { m.SetNetState(window, nullptr); }},
    {"OnAnotherDesktop",
     [](StandInManager& m, Window window) {
         m.BecomeEwmhManager();
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 1);
     },
     [](StandInManager& m, Window /*window*/) { m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 1); }},
    // Another window that covers the game's takes the focus.
    {"FocusTakenByAnotherWindow", [](StandInManager& m, Window /*window*/) { m.Focus(m.MakeWindow(true)); },
     [](StandInManager& m, Window window) { m.Focus(window); }},
    // A screen locker's window over the screen, and the keyboard and the
    // pointer grabbed: the focus stays with the game's window meanwhile.
    {"LockedByAScreenLocker", [](StandInManager& m, Window /*window*/) { ASSERT_TRUE(m.LockTheScreen()); },
     [](StandInManager& m, Window /*window*/) { m.Unlock(); }},
};

INSTANTIATE_TEST_SUITE_P(EachFact, AFactThatStopsTheGameTest, testing::ValuesIn(FactsThatStopTheGame),
                         [](testing::TestParamInfo<Fact> const& info) { return std::string(info.param.name); });

// What must leave the game playing: marks no manager stands behind (the one
// that wrote them has gone), a window shown on every desktop, and another
// client's grab of the keyboard that covers nothing of it.
class AMarkThatLeavesTheGamePlayingTest : public WindowForegroundRunTest,
                                          public testing::WithParamInterface<Fact> {};

TEST_P(AMarkThatLeavesTheGamePlayingTest, LeavesItDrawing)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    GetParam().bring(*manager, window);
    EXPECT_TRUE(game->PlaysOn()) << "the game stopped";
}

// Every mark that would keep the window from being seen.
void MarkUnseen(StandInManager& m, Window window)
{
    m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
    m.SetCardinal(window, "_NET_WM_DESKTOP", 1);
    m.SetNetState(window, "_NET_WM_STATE_HIDDEN");
    m.SetWmState(window, IconicState);
}

Fact const MarksThatLeaveTheGamePlaying[] = {
    {"StaleMarksOfAManagerThatLeft", MarkUnseen, {}},
    // A manager that keeps no EWMH marks (twm) runs after one that did.
    {"EwmhMarksUnderAManagerThatKeepsNone",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 1);
         m.SetNetState(window, "_NET_WM_STATE_SHADED");
     },
     {}},
    // The root names a check window that does not name itself: no EWMH
    // manager stands behind the marks.
    {"EwmhMarksWithACheckWindowThatDoesNotNameItself",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
         m.AnnounceEwmh(false);
         m.SetNetState(window, "_NET_WM_STATE_HIDDEN");
     },
     {}},
    // A frame left behind (or any client's window the game's was put into)
    // is no manager.
    {"StaleMarksInAFrameWithNoManager",
     [](StandInManager& m, Window window) {
         m.MoveIntoUnmappedParent(window);
         m.MapParent();
         MarkUnseen(m, window);
     },
     {}},
    {"OnAllDesktops",
     [](StandInManager& m, Window window) {
         m.BecomeEwmhManager();
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 0xFFFFFFFFul);
     },
     {}},
    // Sticky, and so on every desktop, while its desktop number names
    // another (as awesome keeps it).
    {"StickyWithAnotherDesktopCurrent",
     [](StandInManager& m, Window window) {
         m.BecomeEwmhManager();
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 1);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 0);
         m.SetNetState(window, "_NET_WM_STATE_STICKY");
     },
     {}},
    // A window manager's key binding grabs the keyboard and the pointer
    // for a moment, covering nothing.
    {"AMomentaryGrab",
     [](StandInManager& m, Window /*window*/) {
         ASSERT_TRUE(m.Grab());
         std::this_thread::sleep_for(std::chrono::milliseconds(200));
         m.Ungrab();
     },
     {}},
    // A menu over a part of the game's window holds its grab while open.
    {"AMenuHeldOpenOverAPartOfTheWindow",
     [](StandInManager& m, Window window) {
         auto const [x, y] = m.PlaceOf(window);
         ASSERT_TRUE(m.Grab(m.ShowOnTop(x + 40, y + 40, 160, 240)));
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(EachMark, AMarkThatLeavesTheGamePlayingTest, testing::ValuesIn(MarksThatLeaveTheGamePlaying),
                         [](testing::TestParamInfo<Fact> const& info) { return std::string(info.param.name); });

// Where another client moves the game's 480x320 window on the 1024x768
// screen: wholly off it, and then back with a part of it on.
struct OffTheScreen {
    char const* name;
    std::pair<int, int> off;
    std::pair<int, int> back;
};

void PrintTo(OffTheScreen const& place, std::ostream* out) { *out << place.name; }

class AWindowMovedOffTheScreenTest : public WindowForegroundRunTest,
                                     public testing::WithParamInterface<OffTheScreen> {};

// With no manager another client moves the window wholly off the screen,
// and the window keeps the focus: nothing of it can be seen, and the game
// stays still until a part of it, a pixel even, is on the screen again.
TEST_P(AWindowMovedOffTheScreenTest, KeepsTheGameStillUntilAPartOfItIsBack)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    // Where the window never goes: the pointer takes no part. The game gives
    // the focus back as the pointer leaves it, and is given it again.
    outside->MovePointerTo(600, 20);
    ASSERT_TRUE(WaitFor([&] { return manager->Focused() != window; }, WindowPatience))
        << "the game kept the focus once the pointer left it";
    manager->Focus(window);
    auto const [offX, offY] = GetParam().off;
    manager->Move(window, offX, offY);
    EXPECT_TRUE(game->StaysStill()) << "the game played on off the screen";
    ASSERT_EQ(manager->Focused(), window) << "the window lost the focus off the screen";
    auto const [backX, backY] = GetParam().back;
    manager->Move(window, backX, backY);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once a part of its window was back";
}

OffTheScreen const PlacesOffTheScreen[] = {
    {"OffTheLeftEdgeAndAColumnBack", {-480, 100}, {-479, 100}},
    {"OffTheBottomRightCornerAndAPixelBack", {1024, 768}, {1023, 767}},
};

INSTANTIATE_TEST_SUITE_P(EachPlace, AWindowMovedOffTheScreenTest, testing::ValuesIn(PlacesOffTheScreen),
                         [](testing::TestParamInfo<OffTheScreen> const& info) {
                             return std::string(info.param.name);
                         });

// A manager that hid the window dies, with no word to the game: nothing
// comes to its window or the root. The game looks again on its own and
// plays within a few of its seconds. So too when the manager had taken the
// focus from the game to a window of its own before (as xfwm4 does when it
// shades one): that window is gone with it, the focus with it, and nobody is
// left to give the focus back; the loss holds nothing.
class AGameHiddenByAManagerThatDiesSilentlyTest : public WindowForegroundRunTest,
                                                  public testing::WithParamInterface<bool> {};

TEST_P(AGameHiddenByAManagerThatDiesSilentlyTest, PlaysAgainSoon)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    auto hider = std::make_unique<StandInManager>(display->Display());
    hider->BecomeEwmhManager();
    if (GetParam()) {
        hider->Focus(hider->MakeWindowAt(0, 0, 64, 64, 0x808080));
        ASSERT_TRUE(game->StaysStill()) << "the game played on without the focus";
    }
    hider->SetNetState(window, GetParam() ? "_NET_WM_STATE_SHADED" : "_NET_WM_STATE_HIDDEN");
    ASSERT_TRUE(game->StaysStill()) << "the game played on while hidden";
    hider.reset(); // its connection closes: its selection and windows go, its mark stays
    EXPECT_TRUE(game->PlaysWithin(8)) << "the game did not play again soon after the manager died:\n"
                                      << game->Printed();
}

INSTANTIATE_TEST_SUITE_P(FocusTakenByTheManager, AGameHiddenByAManagerThatDiesSilentlyTest,
                         testing::Values(false, true),
                         [](testing::TestParamInfo<bool> const& info) {
                             return info.param ? "ToAWindowOfItsOwn" : "No";
                         });

// A focus loss to another client's window, under a manager that keeps no
// frame of it, holds when that manager ends: the window keeps the focus,
// and the game stays paused.
TEST_F(WindowForegroundRunTest, AFocusLossToAWindowThatKeepsTheFocusHoldsWhenTheManagerEnds)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    auto other = std::make_unique<StandInManager>(display->Display());
    other->TakeManagerSelection();
    manager->Focus(manager->MakeWindowAt(0, 0, 64, 64, 0x808080));
    ASSERT_TRUE(game->StaysStill()) << "the game played on without the focus";
    other.reset(); // its connection closes, and its selection with it
    EXPECT_TRUE(game->StaysStill()) << "the game played while another window had the focus";
}

// With no manager the game shows its window itself, but only until it was
// first mapped: whoever unmaps it after that means it. The game waits in the
// background meanwhile, and plays once the window is mapped again.
TEST_F(WindowForegroundRunTest, AWindowUnmappedByAnotherClientStaysUnmappedWhileTheGameWaits)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    manager->Unmap(window);
    EXPECT_TRUE(game->StaysStill()) << "the game played on";
    EXPECT_FALSE(outside->MappedSize(window)) << "the game mapped its window again";
    manager->Map(window);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once its window was mapped again";
}

// With no manager nobody gives the focus on a click: the game takes it
// itself, and a game paused by a focus loss plays again once clicked.
TEST_F(WindowForegroundRunTest, AClickResumesAGamePausedByAFocusLossWhereNoManagerRuns)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    manager->Focus(manager->MakeWindowAt(0, 0, 64, 64, 0x808080));
    ASSERT_TRUE(game->StaysStill()) << "the game played on without the focus";
    outside->Click(window);
    EXPECT_TRUE(game->DrawsOn()) << "the click did not resume the game";
}

// Under a compositing manager (picom) every window is drawn off the screen,
// and the server reports none as covered by another: a screen locker still
// pauses the game, and unlocking lets it play on.
TEST_F(WindowForegroundRunTest, AScreenLockerPausesTheGameUnderACompositingManagerToo)
{
    std::string const picom = ShellTest::FindProgram("picom");
    if (picom.empty()) {
        GTEST_SKIP() << "picom is not installed (Debian package picom, installed by tools/install-deps.sh)";
    }
    ShellTest::OutputTo const output(dir.File("picom.txt"), ShellTest::WithErrors{});
    ShellTest::Child const compositor({picom, "--backend", "xrender", "--config", "/dev/null"},
                                      ShellTest::WindowEnvironment(*display), output.Get());
    ASSERT_TRUE(WaitFor([&] { return manager->OwnerOf("_NET_WM_CM_S0") != 0; }, WindowPatience))
        << "picom did not start compositing: " << ShellTest::FileBytes(dir.File("picom.txt"));
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    ASSERT_TRUE(manager->LockTheScreen()) << "the stand-in locker had no grab";
    EXPECT_TRUE(game->StaysStill()) << "the game played on under the locker";
    manager->Unlock();
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play on once unlocked";
}

// Under a window manager the focus is the manager's to give: one that gives
// none on a click leaves a game it did not give the focus to paused,
// clicked or not.
TEST_F(WindowForegroundRunTest, AClickLeavesAGamePausedByAFocusLossWhereAManagerRunsThatGivesNone)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    manager->TakeManagerSelection();
    manager->Focus(manager->MakeWindowAt(0, 0, 64, 64, 0x808080));
    ASSERT_TRUE(game->StaysStill()) << "the game played on without the focus";
    outside->Click(window);
    EXPECT_TRUE(game->StaysStill()) << "the game took the focus itself under a manager";
}

// Where an xterm lies, in its own -geometry: beside the game's window (at
// 272,224 on the screen), or over a corner of it.
struct XtermPlace {
    char const* name;
    char const* geometry;
};

void PrintTo(XtermPlace const& place, std::ostream* out) { *out << place.name; }

class WithNoManagerAnXtermTest : public WindowForegroundRunTest, public testing::WithParamInterface<XtermPlace> {};

// With no manager a window takes the keys while the pointer is in it,
// unless a client gave the focus to a window of its own: the game, which
// takes the focus on a click, gives it back as the pointer leaves it for
// another window, over the game's or beside it. An xterm, which takes no
// focus itself, then has the keys typed after a click into it, and the game
// stays still; the pointer back over the game's window, unclicked, takes
// them for the game again, which plays.
TEST_P(WithNoManagerAnXtermTest, HasTheKeysOnceClickedAndTheGameHasThemWhenThePointerIsBack)
{
    std::string const xterm = ShellTest::FindProgram("xterm");
    if (xterm.empty()) {
        GTEST_SKIP() << "xterm is not installed (Debian package xterm, installed by tools/install-deps.sh)";
    }
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    ASSERT_EQ(manager->PlaceOf(window), (std::pair{272, 224})) << "the game's window is not where the test has it";
    ASSERT_TRUE(game->SkipIntro(*outside, window)) << "the game did not play on after a click";
    std::string const typed = dir.File("typed.txt");
    ShellTest::OutputTo const output(dir.File("xterm.txt"), ShellTest::WithErrors{});
    ShellTest::Child const terminal({xterm, "-geometry", GetParam().geometry, "-title", "terminal", "-e", "sh", "-c",
                                     "cat > '" + typed + "'"},
                                    ShellTest::WindowEnvironment(*display), output.Get());
    Window term = 0;
    ASSERT_TRUE(WaitFor([&] { return (term = outside->WindowTitled("terminal")) != 0 && outside->MappedSize(term); },
                        WindowPatience))
        << "xterm did not show its window";

    outside->Click(term);
    // The game gives the focus back once it hears of the pointer's leaving:
    // keys typed before then are its own.
    ASSERT_TRUE(WaitFor([&] { return manager->Focused() != window; }, WindowPatience))
        << "the game kept the focus once the pointer left it for the xterm";
    outside->Type({XK_b, XK_Return});
    EXPECT_TRUE(WaitFor([&] { return ShellTest::FileBytes(typed) == "b\n"; }, WindowPatience))
        << "the key did not reach the xterm clicked";
    EXPECT_TRUE(game->StaysStill()) << "the game played on without the keys";

    int const typedAfter = game->NewestFrame();
    outside->MovePointerInto(window);
    outside->Type(XK_a);
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play once the pointer was back over it";
    EXPECT_EQ(game->Quit(), 0) << game->Printed();
    std::string const recorded = game->Recording();
    EXPECT_THAT(FramesRecorded(recorded, "key b down"), testing::IsEmpty()) << "the game had the xterm's key";
    std::vector<int> const keys = FramesRecorded(recorded, "key a down");
    ASSERT_EQ(keys.size(), 1u) << "the game's key was not taken:\n" << recorded;
    EXPECT_GE(keys[0], typedAfter);
}

// Beside it, in the screen's top left corner; over a part of it near its
// top left corner, clear of its middle, where the pointer comes back.
XtermPlace const XtermPlaces[] = {
    {"BesideTheGame", "30x8+0+0"},
    {"OverAPartOfTheGame", "30x8+300+250"},
};

INSTANTIATE_TEST_SUITE_P(EachPlace, WithNoManagerAnXtermTest, testing::ValuesIn(XtermPlaces),
                         [](testing::TestParamInfo<XtermPlace> const& info) { return std::string(info.param.name); });

// With no manager the keys follow the pointer both ways: the game, paused
// as the pointer left it for a click into another window, plays again once
// the pointer is back over it, unclicked, and takes the key typed there.
TEST_F(WindowForegroundRunTest, WithNoManagerThePointerBackOverAPausedGameResumesIt)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    ASSERT_TRUE(game->SkipIntro(*outside, window)) << "the game did not play on after a click";
    Window const other = manager->MakeWindowAt(0, 0, 64, 64, 0x808080);
    outside->Click(other);
    ASSERT_TRUE(game->StaysStill()) << "the game played on once the pointer had left it";

    int const typedAfter = game->NewestFrame();
    outside->MovePointerInto(window);
    outside->Type({XK_a});
    EXPECT_TRUE(game->DrawsOn()) << "the game did not play once the pointer was back over it";
    EXPECT_EQ(game->Quit(), 0) << game->Printed();
    std::string const recorded = game->Recording();
    std::vector<int> const keys = FramesRecorded(recorded, "key a down");
    ASSERT_EQ(keys.size(), 1u) << "the game's key was not taken:\n" << recorded;
    EXPECT_GE(keys[0], typedAfter);
}

// Two games on a display with no manager: each took the focus as its window
// appeared, so the first paused. Side by side, each can be played by
// clicking into it, and the other pauses.
TEST_F(WindowForegroundRunTest, TwoGamesWithNoManagerCanEachBePlayedByClickingIntoIt)
{
    std::optional<std::pair<Window, Window>> const games = StartTwoGames({0, 0}, {520, 420});
    ASSERT_TRUE(games) << "a game drew nothing, or its window cannot be seen";
    auto const [first, other] = *games;
    EXPECT_TRUE(game->StaysStill()) << "the first game played on when the second took the focus";

    outside->Click(first);
    EXPECT_TRUE(game->DrawsOn()) << "a click did not resume the first game";
    EXPECT_TRUE(second->StaysStill()) << "the second game played on when the first took the focus";
    outside->Click(other);
    EXPECT_TRUE(second->DrawsOn()) << "a click did not resume the second game";
    EXPECT_TRUE(game->StaysStill()) << "the first game played on when the second took the focus";
    EXPECT_EQ(second->Quit(), 0) << second->Printed();
}

// Two games with no manager, the second over a corner of the first. The
// first, clicked, has the keys; the second, never clicked, is paused. The
// pointer moves on into the second while the first is stopped: the keys are
// the first's until it hears of the pointer's leaving, and the second cannot
// take them. Once the first gives them back to whichever window the pointer
// is in, the second takes them as the pointer's window and plays.
TEST_F(WindowForegroundRunTest, WithNoManagerAGameThePointerMovedIntoTakesTheKeysOnceAnotherGivesThemBack)
{
    std::optional<std::pair<Window, Window>> const games = StartTwoGames({0, 0}, {300, 200});
    ASSERT_TRUE(games) << "a game drew nothing, or its window cannot be seen";
    Window const first = games->first;
    Window const other = games->second;
    outside->Click(first);
    ASSERT_TRUE(game->DrawsOn()) << "a click did not resume the first game";
    ASSERT_TRUE(second->StaysStill()) << "the second game played on when the first took the focus";

    game->Process().Signal(SIGSTOP);
    outside->MovePointerTo(700, 450);
    EXPECT_TRUE(second->StaysStill()) << "the second game played while the first had the keys";
    game->Process().Signal(SIGCONT);
    EXPECT_TRUE(WaitFor([&] { return manager->Focused() == other; }, WindowPatience))
        << "the second game did not take the keys the first gave back";
    int const typedAfter = second->NewestFrame();
    outside->Type(XK_a);
    EXPECT_TRUE(second->DrawsOn()) << "the second game did not play once the pointer was in it";
    EXPECT_TRUE(game->StaysStill()) << "the first game played on once the pointer had left it";
    EXPECT_EQ(second->Quit(), 0) << second->Printed();
    std::vector<int> const keys = FramesRecorded(second->Recording(), "key a down");
    ASSERT_EQ(keys.size(), 1u) << "the second game's key was not taken:\n" << second->Recording();
    EXPECT_GE(keys[0], typedAfter);
}

// A paused game draws no frame, but a window over it that closes leaves no
// picture of its own behind: the game's shows again.
TEST_F(WindowForegroundRunTest, APausedGamesPictureShowsAgainWhenAWindowOverItCloses)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    std::vector<std::array<int, 3>> const picture = PausedPicture(*game, *outside, *manager, window);
    ASSERT_FALSE(picture.empty()) << "the game did not pause at its title screen";

    std::array<int, 3> const magenta{255, 0, 255};
    Window const cover = manager->MakeWindowAt(0, 0, 1024, 768, 0xFF00FF);
    auto const covered = [&] {
        std::vector<std::array<int, 3>> const shown = ShownMiddle(*outside, window);
        return !shown.empty() && std::all_of(shown.begin(), shown.end(), [&](auto const& c) { return c == magenta; });
    };
    ASSERT_TRUE(WaitFor(covered, WindowPatience)) << "the covering window was never shown";
    outside->Destroy(cover);
    EXPECT_TRUE(WaitFor([&] { return ShownMiddle(*outside, window) == picture; }, WindowPatience))
        << "the game's picture did not show again";
    EXPECT_TRUE(game->StaysStill()) << "the game played without the focus";
}

} // namespace
