/*
 * Checks the frame counter through which one thread paces another: a tick sets it to 1, a passed
 * wait takes it to 0, and -1 lets waits pass freely. Some tests drive the throttle from a single
 * thread; others run a looping game thread beside it, hand it frames and count its passes.
 */
#include "platform/FrameThrottle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using App::FrameThrottle;

// A game thread that passes the throttle until told to stop, counting passes.
class GameThread {
public:
    explicit GameThread(FrameThrottle& throttle) : m_Throttle(throttle)
    {
        m_Thread = std::thread([this] {
            while (!m_Stop) {
                m_Throttle.WaitForFrameThrottle();
                ++m_Passes;
            }
        });
    }
    // Releases the thread for one last pass and returns the passes in all.
    int Stop()
    {
        // The flag is set before the release, so the freed thread finds it on its next check
        // instead of running on and counting more passes.
        m_Stop = true;
        m_Throttle.NotifyFrameThrottle();
        m_Thread.join();
        return m_Passes;
    }

private:
    FrameThrottle& m_Throttle;
    std::atomic<bool> m_Stop{false};
    std::atomic<int> m_Passes{0};
    // Destroying a joinable std::thread ends the program, so Stop must be called before the object
    // goes out of scope.
    std::thread m_Thread;
};

TEST(FrameThrottleTest, TicksSetOneFrameAndDoNotAddUp)
{
    FrameThrottle throttle;
    throttle.Tick();
    throttle.Tick();
    EXPECT_EQ(throttle.GetCounter(), 1);
    throttle.WaitForFrameThrottle();
    EXPECT_EQ(throttle.GetCounter(), 0);
}

TEST(FrameThrottleTest, FreeRunPassesWithoutUsingAnythingUntilTheFirstTick)
{
    FrameThrottle throttle;
    throttle.NotifyFrameThrottle();
    throttle.WaitForFrameThrottle();
    throttle.WaitForFrameThrottle();
    // Two waits have passed and the counter is still -1: free running uses up no frames.
    EXPECT_EQ(throttle.GetCounter(), -1);
    throttle.Tick();
    EXPECT_EQ(throttle.GetCounter(), 1);
    throttle.CancelFrameThrottle();
    EXPECT_EQ(throttle.GetCounter(), 0);
}

TEST(FrameThrottleTest, HandingTwoFramesToAPausedGameThreadRunsExactlyTwoAndStopsItAgain)
{
    FrameThrottle throttle;
    GameThread game(throttle);
    throttle.WaitForGameLoop(2);
    EXPECT_EQ(throttle.GetCounter(), 0);
    EXPECT_EQ(game.Stop(), 3) << "two handed-over passes and the release";
}

TEST(FrameThrottleTest, HandingFramesOverPutsTheCounterBackAsItWas)
{
    FrameThrottle throttle;
    GameThread game(throttle);
    throttle.NotifyFrameThrottle();
    throttle.WaitForGameLoop(2);
    // The free run set before the handover is back, not the 0 that two used frames would leave.
    EXPECT_EQ(throttle.GetCounter(), -1);
    game.Stop();

    for (int n : {0, -1}) {
        throttle.CancelFrameThrottle();
        throttle.WaitForGameLoop(n);
        EXPECT_EQ(throttle.GetCounter(), 0) << "n " << n << " sets and restores at once";
    }
}

TEST(FrameThrottleTest, HandingFramesToAnEndedGameThreadDoesNotWait)
{
    FrameThrottle throttle;
    // No game thread exists here, so without the close nothing would take the two frames.
    throttle.Close();
    throttle.WaitForGameLoop(2);
    EXPECT_EQ(throttle.GetCounter(), 0);
}

} // namespace
