// The real program in a window on a virtual X server with no window manager
// of its own: a client standing in for one marks the game's window, moves it
// or takes the focus, one fact at a time. The game plays only while its
// window can be seen and no focus loss that paused it still holds; each fact
// alone stops it, and undoing it lets it play on.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "WindowRun.h"

#include <functional>
#include <ostream>
#include <memory>
#include <string>

namespace {

using ShellTest::GameWindowRun;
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
    {"HiddenUnderAManager",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
         m.SetHidden(window, true);
     },
     [](StandInManager& m, Window window) { m.SetHidden(window, false); }},
    {"OnAnotherDesktop",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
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

Fact const MarksThatLeaveTheGamePlaying[] = {
    {"StaleMarksOfAManagerThatLeft",
     [](StandInManager& m, Window window) {
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 1);
         m.SetHidden(window, true);
         m.SetWmState(window, IconicState);
     },
     {}},
    {"OnAllDesktops",
     [](StandInManager& m, Window window) {
         m.TakeManagerSelection();
         m.SetCardinal(m.Root(), "_NET_CURRENT_DESKTOP", 0);
         m.SetCardinal(window, "_NET_WM_DESKTOP", 0xFFFFFFFFul);
     },
     {}},
};

INSTANTIATE_TEST_SUITE_P(EachMark, AMarkThatLeavesTheGamePlayingTest, testing::ValuesIn(MarksThatLeaveTheGamePlaying),
                         [](testing::TestParamInfo<Fact> const& info) { return std::string(info.param.name); });

} // namespace
