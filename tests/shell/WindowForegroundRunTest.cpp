// The real program in a window on a virtual X server with no window manager
// of its own: a client standing in for one marks the game's window, moves it
// or takes the focus, one fact at a time. The game plays only while its
// window can be seen and no focus loss that paused it still holds; each fact
// alone stops it, and undoing it lets it play on. Marks count only while a
// manager that keeps them runs. With no manager a click gives the game the
// focus back, and a paused game's picture shows again when uncovered.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

namespace {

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

    void TearDown() override
    {
        if (game && game->Process().Started()) {
            EXPECT_EQ(game->Quit(), 0) << game->Printed();
        }
    }

    TestSupport::TempDir dir;
    std::unique_ptr<StandInManager> manager;
    std::unique_ptr<GameWindowRun> game;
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
};

INSTANTIATE_TEST_SUITE_P(EachFact, AFactThatStopsTheGameTest, testing::ValuesIn(FactsThatStopTheGame),
                         [](testing::TestParamInfo<Fact> const& info) { return std::string(info.param.name); });

// What must leave the game playing: marks no manager stands behind (the one
// that wrote them has gone), and a window shown on every desktop.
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
};

INSTANTIATE_TEST_SUITE_P(EachMark, AMarkThatLeavesTheGamePlayingTest, testing::ValuesIn(MarksThatLeaveTheGamePlaying),
                         [](testing::TestParamInfo<Fact> const& info) { return std::string(info.param.name); });

// A manager that hid the window dies, with no word to the game: nothing
// comes to its window or the root. The game looks again on its own and
// plays within a few of its seconds.
TEST_F(WindowForegroundRunTest, AGameHiddenByAManagerThatDiesSilentlyPlaysAgainSoon)
{
    Window const window = StartGame();
    ASSERT_NE(window, 0u) << "the game drew nothing, or its window cannot be seen";
    auto hider = std::make_unique<StandInManager>(display->Display());
    hider->BecomeEwmhManager();
    hider->SetNetState(window, "_NET_WM_STATE_HIDDEN");
    ASSERT_TRUE(game->StaysStill()) << "the game played on while hidden";
    hider.reset(); // its connection closes: its selection and check window go, its mark stays
    EXPECT_TRUE(game->PlaysWithin(8)) << "the game did not play again soon after the manager died:\n"
                                      << game->Printed();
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

// Two games on a display with no manager: each took the focus as its window
// appeared, so the first paused. Side by side, each can be played by
// clicking into it, and the other pauses.
TEST_F(WindowForegroundRunTest, TwoGamesWithNoManagerCanEachBePlayedByClickingIntoIt)
{
    Window const first = StartGame();
    ASSERT_NE(first, 0u) << "the first game drew nothing, or its window cannot be seen";
    TestSupport::TempDir secondDir;
    GameWindowRun second(*display, secondDir.Path());
    Window other = 0;
    auto const secondShown = [&] {
        for (Window const window : outside->WindowsTitled("Rux")) {
            other = window != first ? window : other;
        }
        return other != 0 && outside->MappedSize(other) && second.NewestFrame() >= 20;
    };
    ASSERT_TRUE(second.Process().Started() && WaitFor(secondShown, WindowPatience)) << "the second game drew nothing";
    manager->Move(first, 0, 0);
    manager->Move(other, 520, 420);
    EXPECT_TRUE(game->StaysStill()) << "the first game played on when the second took the focus";

    outside->Click(first);
    EXPECT_TRUE(game->DrawsOn()) << "a click did not resume the first game";
    EXPECT_TRUE(second.StaysStill()) << "the second game played on when the first took the focus";
    outside->Click(other);
    EXPECT_TRUE(second.DrawsOn()) << "a click did not resume the second game";
    EXPECT_TRUE(game->StaysStill()) << "the first game played on when the second took the focus";
    EXPECT_EQ(second.Quit(), 0) << second.Printed();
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
