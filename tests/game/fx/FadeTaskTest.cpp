/*
 * Runs a fade task inside a live engine and reads the screen back frame by frame, to pin which
 * colour each frame shows and in which frame the done callback comes. The fixture leaves one
 * started, idle fade in the task manager; a test calls Start and then Step, which updates, renders
 * and samples the centre pixel. Expectations count frames, so adding or removing a Step shifts all
 * that follow it.
 */
#include "game/fx/FadeTask.h"

#include "engine/core/Engine.h"
#include "engine/core/TaskManager.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "util/TimeStep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using App::FadeTask;
using TestSupport::Pixel;

namespace {

// White and Clear differ only in alpha, so a fade between them changes opacity alone and the red
// channel shows it directly.
FadeTask::Colour const White(1, 1, 1, 1);
FadeTask::Colour const Clear(1, 1, 1, 0);
FadeTask::Colour const Red(1, 0, 0, 1);
FadeTask::Colour const Blue(0, 0, 1, 1);
FadeTask::Colour const Green(0, 1, 0, 1);

constexpr float Frame = 1.0f / 60.0f;

// The engine's own frame over a 64 by 64 screen with one fade task on it.
class FadeTaskTest : public TestSupport::GLTest {
protected:
    // Ends with the task already started and idle, so a test's first Step after Start is the first
    // frame of its fade.
    FadeTaskTest()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&engine);
        engine.Init(false, "", "", "", Width, Height);
        fade = std::make_shared<FadeTask>(nullptr);
        engine.GetTaskManager()->AddTask(fade);
        Step(); // the manager starts the task
    }
    // Undoes the setup in reverse: the fixture lets go of the task before Shutdown, and the global
    // instance is cleared before the engine member is destroyed.
    ~FadeTaskTest() override
    {
        fade.reset();
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    // One update and render; returns the colour at the screen's centre
    // (the screen is cleared to transparent black each frame).
    Pixel Step(int steps = 1)
    {
        // With steps at 0 the frame is still updated and drawn but no time passes for the blend,
        // which is how a pause is made.
        engine.Update(ZUtil::TimeStep(steps, Frame, Frame));
        engine.Render();
        return PixelAt(Width / 2, Height / 2);
    }

    FadeTask::DoneCallback Counter() { return [this] { ++doneCalls; }; }

    ZEngine::Engine engine;
    std::shared_ptr<FadeTask> fade;
    int doneCalls = 0;
};

// Blending a colour over transparent black with (SRC_ALPHA, ONE_MINUS_SRC_ALPHA)
// leaves red at 255 x alpha for white.
int RedOfWhiteAt(float alpha) { return static_cast<int>(std::lround(255.0f * alpha)); }

// The cleared screen; a cover drawn with alpha 0 would leave the same pixel.
Pixel const Nothing(0, 0, 0, 0);

} // namespace

TEST_F(FadeTaskTest, FadeOutWithOneWaitFrameShowsTwoOpaqueFramesThenBlendsThenCallsBack)
{
    // Half a second is 30 frames of 1/60 s, so blend frame k has alpha 1 - k/30: frame 15 gives
    // 0.5, a red of 128.
    fade->Start(White, Clear, 1, 0, Counter(), 0.5f);
    EXPECT_EQ(Step().r, 255) << "the Wait frame";
    EXPECT_EQ(Step().r, 255) << "the first Fade frame shows colour from";
    for (int k = 1; k < 30; ++k) {
        EXPECT_NEAR(Step().r, RedOfWhiteAt(1.0f - k / 30.0f), 1) << "blend frame " << k;
    }
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(Step(), Nothing) << "elapsed reached the duration: colour to, alpha 0";
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(Step(), Nothing) << "Hold passes into Done";
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(Step(), Nothing);
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(FadeTaskTest, ZeroWaitHoldAndDurationShowColourToTwiceThenUncovers)
{
    // With no wait and no duration blue never reaches the screen.
    fade->Start(Blue, Red, 0, 0, Counter(), 0.0f);
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255)) << "Wait, Fade and the switch to Hold in one update";
    EXPECT_EQ(doneCalls, 0);
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255)) << "Hold into Done, which calls back";
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(Step(), Nothing) << "Idle";
}

TEST_F(FadeTaskTest, HoldFramesKeepColourToBeforeDone)
{
    // Red shows for 1 + 3 + 1 = 5 frames: the one entering Hold, three held, and the one that
    // calls back.
    fade->Start(Blue, Red, 0, 3, Counter(), 0.0f);
    Step(); // into Hold
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Step(), Pixel(255, 0, 0, 255));
        EXPECT_EQ(doneCalls, 0) << "hold frame " << frame;
    }
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255)) << "Done";
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(FadeTaskTest, PausedStepsFreezeTheBlendButCountFrames)
{
    fade->Start(White, Clear, 2, 0, Counter(), 0.5f);
    EXPECT_EQ(Step(0).r, 255);
    EXPECT_EQ(Step(0).r, 255) << "the wait still counts while paused";
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(Step(0).r, 255) << "the blend does not move while paused";
    }
    // Time added by a step shows in the frame after it, so this step's own pixel goes unchecked.
    // The next two read alpha 29/30, a red of about 246, and stay there.
    Step(); // adds one frame of time
    EXPECT_NEAR(Step(0).r, RedOfWhiteAt(1.0f - 1.0f / 30.0f), 1);
    EXPECT_NEAR(Step(0).r, RedOfWhiteAt(1.0f - 1.0f / 30.0f), 1);
    EXPECT_EQ(doneCalls, 0);
}

TEST_F(FadeTaskTest, StartFromTheDoneCallbackChainsWithoutAnUncoveredFrame)
{
    bool chained = false;
    // Start is called from inside the callback, so the task must not clear its state after calling
    // back, or the second fade would be lost. Both fades have red at the joint, so a gap would
    // show as an empty pixel.
    fade->Start(Blue, Red, 0, 0,
                [&] {
                    ++doneCalls;
                    if (!chained) {
                        chained = true;
                        fade->Start(Red, Green, 1, 0, Counter(), 0.0f);
                    }
                },
                0.0f);
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255));
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255)) << "Done of the first fade starts the second";
    EXPECT_EQ(doneCalls, 1);
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255)) << "Done goes straight to Wait of the new fade";
    EXPECT_EQ(Step(), Pixel(0, 255, 0, 255)) << "Fade with zero duration selects Hold";
    EXPECT_EQ(Step(), Pixel(0, 255, 0, 255)) << "Done of the second fade";
    EXPECT_EQ(doneCalls, 2);
    EXPECT_EQ(Step(), Nothing);
}

TEST_F(FadeTaskTest, StartDuringAFadeRestartsAtWaitAndDropsTheEarlierCallback)
{
    int firstCalls = 0;
    // A hold of 5 keeps this fade unfinished after two steps, so its callback is still pending
    // when the next Start replaces it.
    fade->Start(Blue, Blue, 0, 5, [&] { ++firstCalls; }, 0.0f);
    Step();
    Step(); // holding
    fade->Start(Green, Red, 1, 0, Counter(), 0.0f);
    EXPECT_EQ(Step(), Pixel(0, 255, 0, 255)) << "Wait with the new colour from";
    // Covers Fade, Done and one idle frame, so a repeated callback would be counted too.
    for (int frame = 0; frame < 3; ++frame) {
        Step();
    }
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(FadeTaskTest, StartWhileWaitingKeepsShowingTheEarlierColourFromUntilTheBlend)
{
    // The empty callback is never reached, as this fade is replaced while it still waits.
    fade->Start(Blue, Blue, 3, 0, {}, 0.0f);
    EXPECT_EQ(Step(), Pixel(0, 0, 255, 255));
    fade->Start(Green, Red, 2, 0, Counter(), 1.0f);
    EXPECT_EQ(Step(), Pixel(0, 0, 255, 255)) << "Wait is not entered again";
    EXPECT_EQ(Step(), Pixel(0, 0, 255, 255)) << "the new wait count of 2 applies";
    EXPECT_EQ(Step(), Pixel(0, 255, 0, 255)) << "Fade begins with the new colour from";
}

// The game's first level is faded in from black by a fade asked for in the
// frame the task was added, before the manager starts it.
TEST_F(FadeTaskTest, AFadeStartedBeforeTheManagerStartsTheTaskStillRuns)
{
    // The fixture's own fade stays idle, so the pixels come from this task alone.
    auto late = std::make_shared<FadeTask>(nullptr);
    engine.GetTaskManager()->AddTask(late);
    late->Start(Red, Red, 0, 0, Counter(), 0.0f);
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255));
    EXPECT_EQ(Step(), Pixel(255, 0, 0, 255));
    EXPECT_EQ(Step(), Nothing);
    EXPECT_EQ(doneCalls, 1);

    auto idle = std::make_shared<FadeTask>(nullptr);
    engine.GetTaskManager()->AddTask(idle);
    EXPECT_EQ(Step(), Nothing) << "without a fade asked for, the started task is idle";
}

TEST_F(FadeTaskTest, TransparentColoursAreNeverDrawn)
{
    // Neither zero nor negative alpha is drawn, yet the phases still run: 1 wait, 1 fade, 2 hold
    // and 1 done frame, with the callback by the fifth.
    fade->Start(FadeTask::Colour(1, 0, 0, 0), FadeTask::Colour(0, 1, 0, -0.5f), 1, 2, Counter(), 0.0f);
    for (int frame = 0; frame < 5; ++frame) {
        EXPECT_EQ(Step(), Nothing);
    }
    EXPECT_EQ(doneCalls, 1);
}

TEST_F(FadeTaskTest, CoversTheWholeScreenWithoutBlockingOrHiding)
{
    // The wait of 5 keeps red up while two opposite corners are read.
    fade->Start(Red, Red, 5, 0, {}, 0.0f);
    Step();
    EXPECT_FALSE(fade->IsOpaque());
    EXPECT_EQ(PixelAt(0, 0), Pixel(255, 0, 0, 255));
    EXPECT_EQ(PixelAt(Width - 1, Height - 1), Pixel(255, 0, 0, 255));
}
