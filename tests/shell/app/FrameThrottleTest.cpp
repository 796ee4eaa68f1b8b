/*
 * Drives a FrameThrottle from the test's own thread while a second thread, where one is needed,
 * passes it as a game loop would. The counter shows the state: -1 lets frames run freely, 0 holds
 * the next wait and 1 lets one frame by. Ticks, hand-overs, grants and closing move it between
 * these, and the tests read it back. A test that starts a game thread must leave the throttle
 * letting that thread through to its end, or the join hangs.
 */
#include "shell/app/FrameThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>

namespace {

using App::FrameThrottle;

// A game thread that passes the throttle until told to stop.
class GameThread {
public:
    explicit GameThread(FrameThrottle& throttle) : m_Throttle(throttle)
    {
        m_Thread = std::thread([this] {
            while (!m_Stop) {
                m_Throttle.WaitForFrameThrottle();
            }
        });
    }
    // Releases the thread and waits for its end.
    void Stop()
    {
        // The thread may be held in its wait and sees the flag only once released. Free run stays
        // on, so it is not held again. Call this once before destruction: a std::thread still
        // joinable then ends the process.
        m_Stop = true;
        m_Throttle.NotifyFrameThrottle();
        m_Thread.join();
    }

private:
    FrameThrottle& m_Throttle;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

TEST(FrameThrottleTest, TicksSetOneFrameAndDoNotAddUp)
{
    FrameThrottle throttle;
    throttle.Tick();
    throttle.Tick();
    EXPECT_EQ(throttle.GetCounter(), 1);
    // Takes the one frame the two ticks left. A second wait would hang, as no other thread could
    // tick.
    throttle.WaitForFrameThrottle();
    EXPECT_EQ(throttle.GetCounter(), 0);
}

TEST(FrameThrottleTest, FreeRunPassesWithoutUsingAnythingUntilTheFirstTick)
{
    FrameThrottle throttle;
    throttle.NotifyFrameThrottle();
    throttle.WaitForFrameThrottle();
    throttle.WaitForFrameThrottle();
    EXPECT_EQ(throttle.GetCounter(), -1);
    throttle.Tick();
    EXPECT_EQ(throttle.GetCounter(), 1);
    throttle.CancelFrameThrottle();
    EXPECT_EQ(throttle.GetCounter(), 0);
}

TEST(FrameThrottleTest, HandingTwoFramesToAPausedGameThreadRunsExactlyTwoAndStopsItAgain)
{
    FrameThrottle throttle;
    std::atomic<int> passes{0};
    std::thread game([&] {
        for (int i = 0; i < 3; ++i) {
            throttle.WaitForFrameThrottle();
            ++passes;
        }
    });
    throttle.WaitForGameLoop(2);
    EXPECT_EQ(throttle.GetCounter(), 0);
    // The hand-over may end when the second pass is taken, before the game thread has counted it.
    while (passes < 2) {
        std::this_thread::yield();
    }
    // The third pass waits on the restored 0 until the next tick.
    EXPECT_EQ(passes, 2);
    throttle.Tick();
    game.join();
    EXPECT_EQ(passes, 3);
}

TEST(FrameThrottleTest, HandingFramesOverPutsTheCounterBackAsItWas)
{
    FrameThrottle throttle;
    GameThread game(throttle);
    throttle.NotifyFrameThrottle();
    throttle.WaitForGameLoop(2);
    EXPECT_EQ(throttle.GetCounter(), -1);
    game.Stop();

    // No game thread is left to take passes, so these counts must return without waiting.
    for (int n : {0, -1}) {
        throttle.CancelFrameThrottle();
        throttle.WaitForGameLoop(n);
        EXPECT_EQ(throttle.GetCounter(), 0) << "n " << n << " sets and restores at once";
    }
}

TEST(FrameThrottleTest, TheLastHandedPassRunsItsCallOnTheGameThreadBeforeItsNextFrame)
{
    FrameThrottle throttle;
    std::atomic<int> passes{0};
    std::atomic<int> passesAtCall{-1};
    std::thread::id caller;
    // The game thread runs freely after the hand-over, as after a movie's
    // start: the call must still come before it counts another frame.
    std::thread game([&] {
        for (int i = 0; i < 4; ++i) {
            throttle.WaitForFrameThrottle();
            ++passes;
        }
    });
    throttle.WaitForGameLoop(2, [&] {
        caller = std::this_thread::get_id();
        passesAtCall = passes.load();
    });
    throttle.NotifyFrameThrottle();
    // Read before the join, after which the thread object has no id.
    std::thread::id const gameId = game.get_id();
    game.join();
    EXPECT_EQ(passesAtCall, 1) << "called as the second pass was taken";
    EXPECT_EQ(caller, gameId);
}

// A pass granted goes only to a game thread held by a stopped clock.
TEST(FrameThrottleTest, AGrantedPassFreesOnlyAStoppedGameThreadForOnePass)
{
    struct Case {
        char const* name;
        std::function<void(FrameThrottle&)> before;
        std::int32_t after;
    };
    // A grant turns 0 into 1, but neither adds to a waiting 1 nor ends free run or reopens a
    // closed throttle.
    Case const cases[] = {
        {"stopped", [](FrameThrottle&) {}, 1},
        {"free run", [](FrameThrottle& t) { t.NotifyFrameThrottle(); }, -1},
        {"ticked", [](FrameThrottle& t) { t.Tick(); }, 1},
        {"ended", [](FrameThrottle& t) { t.Close(); }, 0},
    };
    for (Case const& c : cases) {
        FrameThrottle throttle;
        c.before(throttle);
        throttle.GrantPass();
        EXPECT_EQ(throttle.GetCounter(), c.after) << c.name;
    }
}

TEST(FrameThrottleTest, HandingFramesToAnEndedGameThreadDoesNotWait)
{
    FrameThrottle throttle;
    throttle.Close();
    throttle.WaitForGameLoop(2);
    EXPECT_EQ(throttle.GetCounter(), 0);
}

} // namespace
