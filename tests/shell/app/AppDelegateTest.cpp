/*
 * Drives the shell through queued events, frame ticks, lifecycle calls, quits and redraws, and
 * compares the engine calls that reach a shared log with the exact sequence expected. Tests that
 * follow frames launch a game thread and advance it with StepFrame or RunPasses, or let it run
 * freely; tests of the throttle only create the shell, so that no frame consumes the counter they
 * read. The counter reads 0 while the game thread must wait, -1 while it runs freely and 1 when a
 * tick has allowed one frame. Emptying the log before an action confines the following comparison
 * to what that action caused.
 */
#include "shell/ShellFakes.h"

#include "shell/app/AppDelegate.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using App::AppDelegate;
using App::DeviceEvent;
using App::TouchEvent;
using ShellTest::CallLog;
using ShellTest::FakeView;
using ShellTest::RecordingEngine;
using testing::ElementsAre;

// The two strings differ in steps alone: 1 for a frame that moves the game on, 0 for one that is
// drawn while it stands still. The step of 0.0166667 is 1/60 second, the value the shell holds
// until a tick sets another.
constexpr char const* FirstUpdate = "Update steps=1 real=0 step=0.0166667";
constexpr char const* PausedUpdate = "Update steps=0 real=0 step=0.0166667";

// Builds a touch from a raw number, so that a test can also queue a type the shell must ignore,
// such as 9. The pointer value 7 is just an identity that is never dereferenced; it comes back in
// the log, as in "Pressed 7 10,20".
TouchEvent Touch(std::int32_t type, double x, double y)
{
    TouchEvent touch;
    touch.touch = reinterpret_cast<void*>(std::uintptr_t{7});
    touch.type = static_cast<TouchEvent::Kind>(type);
    touch.x = x;
    touch.y = y;
    return touch;
}

class AppDelegateTest : public ShellTest::ShellFixture {};

// The first frame counts as active although nothing has called Activate yet, which is why
// "Activated" and a one-step update appear. The throttle is then at 0, so the game thread stands
// still and the log stays stable for comparison.
TEST_F(AppDelegateTest, LaunchMakesTheEngineOnTheGameThreadAndRunsOneActiveFrameThenWaits)
{
    Launch();
    EXPECT_THAT(m_Log.Take(), ElementsAre("SetCurrent", "Init 960x640 large x86_64 /games/r\xc3\xbcx bundle "
                                                       "/home/p/.local/share/rux",
                                          "Activated", FirstUpdate, "Render", "Present"));
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0);
    EXPECT_TRUE(m_Shell->IsPaused());
}

// The delivery order is fixed by kind of event, not by arrival alone: the URL comes before the
// activation change, then touches, the key, the movie's end, prompt answers and cloud data.
// Touches keep their order among themselves.
TEST_F(AppDelegateTest, AnInactiveFrameDeliversQueuedItemsInOrderButDoesNotUpdate)
{
    Launch();
    m_Log.Take();
    m_Shell->HandleOpenURL("rux://level/3");
    m_Shell->OnTouchEvent(Touch(0, 10, 20));
    m_Shell->OnTouchEvent(Touch(1, 11, 21));
    m_Shell->OnTouchEvent(Touch(9, 0, 0)); // not a touch change
    m_Shell->OnTouchEvent(Touch(4, 0, 0));
    m_Shell->OnDeviceEvent({DeviceEvent::Kind::KeyDown, 0, 32, 0.0f});
    // Prompt answers are merged. Two yes and one no arrive as a single "PromptNo" followed by a
    // single "PromptYes", although the yes was queued first.
    m_Shell->OnPromptAnswer(true);
    m_Shell->OnPromptAnswer(true);
    m_Shell->OnPromptAnswer(false);
    m_Shell->OnMovieComplete();
    // The log reports the number of entries received, so these two pairs become "Cloud 2".
    m_Shell->OnICloudDataReceived({{"a", "1"}, {"b", "2"}});
    StepFrame();
    EXPECT_THAT(m_Log.Take(), ElementsAre("URL rux://level/3", "Deactivated", "Pressed 7 10,20", "Moved 7 11,21",
                                          "CancelAll", "KeyDown 32", "MovieComplete", "PromptNo", "PromptYes",
                                          "Cloud 2"));
    StepFrame();
    EXPECT_TRUE(m_Log.Take().empty()) << "every item is delivered once";
}

TEST_F(AppDelegateTest, APausedActiveFrameStandsStillAndTheFirstFrameAfterThePauseMeasuresNoTime)
{
    Launch();
    m_Shell->Activate(); // active, but the window is not key: paused
    m_Log.Take();
    StepFrame();
    EXPECT_THAT(m_Log.Take(), ElementsAre(PausedUpdate, "Render", "Present"));

    // The unlock count is read before the clock starts, so the three unlocks awaited below can
    // only come from frames that ran after the pause.
    int const done = m_View.GetUnlocks();
    m_Shell->WindowDidBecomeKey(true);
    m_Shell->SetGLViewTop(true); // all four conditions: the clock runs freely
    ASSERT_TRUE(m_View.WaitForUnlocks(done + 3));
    auto const calls = m_Log.Peek();
    // The game thread is still running, so the log is peeked at and just its first update is
    // checked. A real time of 0 there shows that the length of the pause was not handed to the
    // game as elapsed time.
    auto const firstUpdate = std::find_if(calls.begin(), calls.end(), [](auto const& c) { return c.rfind("Update", 0) == 0; });
    ASSERT_NE(firstUpdate, calls.end());
    EXPECT_EQ(*firstUpdate, FirstUpdate);
}

// Walks through the 16 combinations on one shell, so each mask also tests the change from the one
// before it. Just mask 7 runs the clock: active (1), key window (2) and view on top (4) are set
// and the movie bit (8) is clear.
TEST_F(AppDelegateTest, TheFrameClockRunsExactlyWhileAllFourConditionsHold)
{
    Create();
    for (int mask = 0; mask < 16; ++mask) {
        bool const active = (mask & 1) != 0;
        bool const key = (mask & 2) != 0;
        bool const top = (mask & 4) != 0;
        bool const movie = (mask & 8) != 0;
        if (active) {
            m_Shell->Activate();
        } else {
            m_Shell->Deactivate();
        }
        m_Shell->WindowDidBecomeKey(key);
        m_Shell->SetGLViewTop(top);
        m_Shell->SetPlayingMovie(movie);
        bool const running = active && key && top && !movie;
        EXPECT_EQ(m_Shell->IsFrameClockRunning(), running) << "mask " << mask;
        EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), running ? -1 : 0) << "mask " << mask;
    }
}

// Calling Activate or SetGLViewTop with the state already in force must leave the throttle
// untouched. The tick first moves the counter from -1 to 1, because a wrongly repeated resume
// would show up as a return to -1.
TEST_F(AppDelegateTest, ResumingOrPausingTwiceChangesNothing)
{
    Create();
    m_Shell->WindowDidBecomeKey(true);
    m_Shell->SetGLViewTop(true);
    m_Shell->Activate();
    m_Shell->Update(1.0 / 60.0);
    ASSERT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 1);
    m_Shell->Activate();
    m_Shell->SetGLViewTop(true);
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 1) << "a second resume must not restart the free run";

    m_Shell->Deactivate();
    m_Shell->GetFrameThrottle().WaitForGameLoop(-1); // leaves the counter as it was
    m_Shell->Deactivate();
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0);
}

// A tick has two effects while the clock runs: it stores the frame step and sets the counter to 1.
// Two ticks in a row still give 1, not 2, so a slow game thread does not collect frames to catch
// up on.
TEST_F(AppDelegateTest, TicksRefreshTheStepAndAllowOneFrameOnlyWhileTheClockRuns)
{
    Create();
    m_Shell->Update(1.0 / 30.0);
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0) << "a stopped clock does not tick";
    EXPECT_FLOAT_EQ(m_Shell->GetDtPerFrame(), 1.0f / 60.0f);

    m_Shell->WindowDidBecomeKey(true);
    m_Shell->SetGLViewTop(true);
    m_Shell->Activate();
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), -1);
    m_Shell->Update(1.0 / 30.0);
    m_Shell->Update(1.0 / 30.0);
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 1) << "ticks do not add up";
    EXPECT_FLOAT_EQ(m_Shell->GetDtPerFrame(), 1.0f / 30.0f);

    // Lifting the limit and notifying the throttle bring the counter from 1 back to the free run
    // of -1. The next tick must leave it there, since setting it to 1 would hold the game to one
    // frame per tick.
    m_Shell->SetHardFramerateLimit(false);
    m_Shell->GetFrameThrottle().NotifyFrameThrottle();
    m_Shell->Update(1.0 / 60.0);
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), -1) << "without the limit a tick only sets the step";
}

// Each lifecycle call blocks until the game thread has passed through frames, so it is made inside
// RunPasses, here with two passes. An inactive pass logs nothing but the change itself, while an
// active one also updates and draws.
TEST_F(AppDelegateTest, LifecycleChangesReturnOnceAFrameHasSeenThem)
{
    Launch();
    m_Log.Take();
    RunPasses(2, [&] { m_Shell->ApplicationWillResignActive(); });
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated"));

    // The application is active but its window is not key, so the shell is still paused: both
    // passes draw the scene with steps=0.
    RunPasses(2, [&] { m_Shell->ApplicationDidBecomeActive(); });
    EXPECT_THAT(m_Log.Take(), ElementsAre("Activated", PausedUpdate, "Render", "Present", PausedUpdate, "Render",
                                          "Present"));
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0) << "the paused shell stops the game thread again";

    RunPasses(2, [&] { m_Shell->ApplicationDidEnterBackground(); });
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated"));
}

// What the game must not lose, the prompt answer and the cloud data, is handed over before the
// shutdown, while the queued touch is dropped because no frame is left to use it. The engine hears
// "Deactivated" before "Shutdown", and the context is released last.
TEST_F(AppDelegateTest, QuitDeliversLastAnswersThenShutsTheEngineDownWithExitStatusZero)
{
    Launch();
    m_Log.Take();
    m_Shell->OnPromptAnswer(true);
    m_Shell->OnICloudDataReceived({{"coins", "12"}});
    m_Shell->OnTouchEvent(Touch(0, 1, 1));
    EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
    EXPECT_THAT(m_Log.Take(), ElementsAre("PromptYes", "Cloud 1", "Deactivated", "Shutdown", "ReleaseCurrent"));
    EXPECT_TRUE(m_Shell->HasGameThreadEnded());
    m_Shell->ApplicationDidBecomeActive(); // returns although no game thread runs any more
}

// Whichever engine call throws, the shutdown still runs and the failure becomes exit status 1.
// "Deactivated" balances an activation the engine was told of: a throw from "Init" comes too early
// for one, but a throw from "Activated" itself still counts as heard.
TEST_F(AppDelegateTest, AnExceptionInAFrameShutsTheEngineDownAndEndsWithExitStatusOne)
{
    struct Case {
        char const* throwOn;
        bool heardActivation;
    };
    for (Case const c : {Case{"Init", false}, Case{"Update", true}, Case{"Render", true}, Case{"Activated", true}}) {
        SCOPED_TRACE(c.throwOn);
        m_ThrowOn = c.throwOn;
        Create();
        m_Shell->Launch();
        ASSERT_TRUE(m_Shell->WaitForGameThreadEnd(std::chrono::seconds(20)));
        auto const calls = m_Log.Take();
        ASSERT_GE(calls.size(), 2u);
        // Shutdown is looked for in the second place from the end because the release of the
        // context follows it, as in an ordinary quit.
        EXPECT_EQ(calls[calls.size() - 2], "Shutdown");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Deactivated"), c.heardActivation ? 1 : 0);
        EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 1);
        m_Shell.reset();
    }
}

// Input queued for a frame that a quit leaves unrun is counted in one line,
// all that a feed would have queued too; the cancels the shell queues itself
// (a movie starting, which a quit signal may catch before the next frame)
// are no input that came.
TEST_F(AppDelegateTest, AQuitCountsOnlyTheInputThatCameTooLateForAFrame)
{
    struct Case {
        char const* name;
        std::vector<TouchEvent> touches;
        std::vector<DeviceEvent> devices;
        char const* printed;
        int fedPieces = 0; // of two keys each
    };
    TouchEvent cancelAll;
    cancelAll.type = TouchEvent::Kind::CancelAll;
    // Cancels are left out of the count, so a click and a key among two cancels make 2. In the
    // last case one click and three fed pieces of two keys make 1 + 3 * 2 = 7.
    Case const cases[] = {
        {"nothing", {}, {}, ""},
        {"a movie starting", {cancelAll}, {}, ""},
        {"a press held as the window lost it", {Touch(3, 5, 5)}, {}, ""},
        {"a click", {Touch(0, 5, 5)}, {}, "Quit: 1 input event arrived too late for a frame.\n"},
        {"a click and a key among cancels", {cancelAll, Touch(0, 5, 5), Touch(3, 5, 5)},
         {{DeviceEvent::Kind::KeyDown, 0, 32, 0.0f}}, "Quit: 2 input events arrived too late for a frame.\n"},
        {"a click and a frame fed in three pieces", {Touch(0, 5, 5)}, {},
         "Quit: 7 input events arrived too late for a frame.\n", 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The engine made and the first frame over: the game thread waits.
        int const done = m_View.GetUnlocks();
        Create();
        m_Shell->Launch();
        ASSERT_TRUE(m_View.WaitForUnlocks(done + 2));
        for (TouchEvent const& touch : c.touches) {
            m_Shell->OnTouchEvent(touch);
        }
        for (DeviceEvent const& device : c.devices) {
            m_Shell->OnDeviceEvent(device);
        }
        // The feed returns true while it had a piece to queue. With three pieces it queues two
        // keys on each of three calls, and on the fourth it queues nothing and returns false,
        // which ends it. With zero pieces the first call already ends it.
        m_Shell->FeedInput([this, pieces = c.fedPieces]() mutable {
            for (int i = 0; i < 2 && pieces > 0; ++i) {
                m_Shell->OnDeviceEvent({DeviceEvent::Kind::KeyDown, 0, 32, 0.0f});
            }
            return pieces-- > 0;
        });
        // Capturing starts just before the quit, so the comparison covers the quit's own output
        // alone; an empty string demands that it prints nothing.
        testing::internal::CaptureStdout();
        EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed);
        m_Shell.reset();
    }
}

// The frame that takes the touches decides: while a movie plays they belong
// to it, but cancels reach the game, so no pointer stays down for it.
TEST_F(AppDelegateTest, TouchesTakenWhileAMoviePlaysAreDroppedButCancelsReachTheGame)
{
    Launch();
    m_Shell->SetPlayingMovie(true);
    // Types 0 to 2 are dropped, while 3 and 4 arrive as "Cancelled" and "CancelAll". The movie
    // state is set before the frame is stepped, and that frame applies it to the whole queue.
    for (std::int32_t type : {0, 1, 2, 3, 4}) {
        m_Shell->OnTouchEvent(Touch(type, 5, 5));
    }
    m_Log.Take();
    StepFrame();
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated", "Cancelled 7 5,5", "CancelAll"));
}

// For a 640x960 view the band is 640 * 3 / 4 = 480 high and starts at (960 - 480) / 2 = 240. A
// 361x800 view gives 270 rows, rounded down, at 265. It counts as large because the view's shorter
// side is 361, though the band is lower than 360; at 480x360 that side is exactly 360, hence
// small.
TEST_F(AppDelegateTest, TheEngineGetsALandscapeScreenLetterboxedInANarrowViewAndLargeScreensAreAbove360)
{
    struct Case {
        int width;
        int height;
        char const* init;
        char const* origin; // the band's place, right after Init; none for the whole view
    };
    // Narrower than 4:3, the game draws in a 4:3 band across the middle.
    for (Case const c : {Case{640, 960, "Init 640x480 large", "Origin 0,240"},
                         Case{480, 360, "Init 480x360 small", nullptr},
                         Case{361, 800, "Init 361x270 large", "Origin 0,265"}}) {
        m_View.SetSize(c.width, c.height);
        m_View.LayoutSubviews();
        Create();
        m_Shell->Launch();
        // Terminating waits for the game thread to end, so the log is complete without waiting for
        // a frame. The call at index 0 is "SetCurrent", which puts "Init" at 1 and a possible
        // "Origin" at 2.
        m_Shell->ApplicationWillTerminate();
        auto const calls = m_Log.Take();
        ASSERT_GE(calls.size(), 3u);
        EXPECT_EQ(calls[1].rfind(c.init, 0), 0u) << calls[1];
        if (c.origin != nullptr) {
            EXPECT_EQ(calls[2], c.origin) << c.width << "x" << c.height;
        } else {
            EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](auto const& call) {
                return call.rfind("Origin", 0) == 0;
            })) << c.width << "x" << c.height;
        }
        m_Shell.reset();
    }
}

// The new size is kept until the next frame takes it, and the engine hears it before the
// activation change. An inactive frame is enough to deliver it.
TEST_F(AppDelegateTest, AViewLaidOutAtANewSizeHasTheGameLayItselfOutBeforeTheNextFrame)
{
    Launch();
    m_Log.Take();
    m_View.SetSize(1280, 720);
    m_View.LayoutSubviews();
    StepFrame();
    EXPECT_THAT(m_Log.Take(), ElementsAre("ScreenSize 1280x720", "Deactivated"));
    StepFrame();
    EXPECT_TRUE(m_Log.Take().empty()) << "told once per layout";
}

TEST_F(AppDelegateTest, AViewResizedNarrowerThanFourThreeDrawsTheGameInABandAndTouchesLandInIt)
{
    struct Case {
        int width;
        int height;
        std::vector<std::string> calls; // the layout, then a touch at the framebuffer's centre
        int left = 0; // the framebuffer's place in its window
        int above = 0;
    };
    // At 640x900 the band starts at 210, so the centre at row 450 lands on 450 - 210 = 240. At
    // 700x700 there are 175 spare rows, an odd number: the origin is 88, and row 350 lands on 263,
    // as with the other 87 rows above the band. "Origin" is sent when it changes, so 1200x500
    // after 960x640 brings a size alone.
    Case const cases[] = {
        {640, 900, {"Origin 0,210", "ScreenSize 640x480", "Pressed 7 320,240"}},
        {700, 700, {"Origin 0,88", "ScreenSize 700x525", "Pressed 7 350,263"}},
        // Back to landscape: the whole view again, touches as they come.
        {960, 640, {"Origin 0,0", "ScreenSize 960x640", "Pressed 7 480,320"}},
        {1200, 500, {"ScreenSize 1200x500", "Pressed 7 600,250"}},
        // A window too large to draw whole is drawn in a framebuffer in its
        // middle: touches come in the window's pixels and land where the game
        // is drawn, while the band's origin stays the framebuffer's own.
        {640, 900, {"Origin 0,210", "ScreenSize 640x480", "Pressed 7 320,240"}, 13104, 40},
        {960, 640, {"Origin 0,0", "ScreenSize 960x640", "Pressed 7 480,320"}, 13104, 40},
    };
    Launch();
    for (Case const& c : cases) {
        m_Log.Take();
        m_View.SetSize(c.width, c.height);
        m_View.SetPlace(c.left, c.above);
        m_View.LayoutSubviews();
        // The window's pixels include the framebuffer's offset. With left 13104 and above 40, the
        // centre of a 640x900 framebuffer is touched at 13424,490 and must still reach the game as
        // 320,240.
        m_Shell->OnTouchEvent(Touch(0, c.left + c.width / 2.0, c.above + c.height / 2.0));
        StepFrame();
        std::vector<std::string> calls = m_Log.Take();
        // The first inactive frame after the launch logs "Deactivated" and later ones do not, so
        // it is removed to let each case state the same kind of list.
        calls.erase(std::remove(calls.begin(), calls.end(), "Deactivated"), calls.end());
        EXPECT_EQ(calls, c.calls) << c.width << "x" << c.height;
    }
}

// The hook runs before the frame it is given, and frames count from 0. Ending the run at frame 3
// therefore leaves exactly the updates of frames 0, 1 and 2.
TEST_F(AppDelegateTest, EndingTheRunBeforeAFrameStopsExactlyThere)
{
    App::FrameHooks hooks;
    hooks.beforeFrame = [this](std::uint64_t frame) {
        if (frame == 3) {
            m_Shell->EndRun();
        }
    };
    ASSERT_TRUE(PlayUntilTheRunEnds(hooks));
    auto const calls = m_Log.Take();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(), [](auto const& c) { return c.rfind("Update", 0) == 0; }), 3);
    EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
}

// A frame whose picture did not reach the screen still stepped the game, but
// is not counted as shown.
TEST_F(AppDelegateTest, OnlyAFrameThatReachedTheScreenCountsAsShown)
{
    std::vector<std::uint64_t> drawn;
    std::vector<std::uint64_t> shown;
    std::mutex mutex;
    App::FrameHooks hooks;
    hooks.beforeFrame = [this](std::uint64_t frame) {
        // Frame 1 alone is made to miss the screen, so it appears among the drawn frames but not
        // among the shown ones.
        m_View.SetShows(frame != 1);
        if (frame == 3) {
            m_Shell->EndRun();
        }
    };
    hooks.afterRender = [&](std::uint64_t frame) {
        std::lock_guard const lock(mutex);
        drawn.push_back(frame);
    };
    hooks.shown = [&](std::uint64_t frame) {
        std::lock_guard const lock(mutex);
        shown.push_back(frame);
    };
    ASSERT_TRUE(PlayUntilTheRunEnds(hooks));
    // The shell is terminated before the lock is taken. Holding the mutex during the quit could
    // block a hook that the quit has to wait for.
    EXPECT_EQ(m_Shell->ApplicationWillTerminate(), 0);
    std::lock_guard const lock(mutex);
    EXPECT_THAT(drawn, ElementsAre(0u, 1u, 2u));
    EXPECT_THAT(shown, ElementsAre(0u, 2u));
}

// A game that does not play draws its window again when asked (the window
// was exposed): its scene as it stands, each time, stepping nothing and
// counting no frame as shown; the clock stays stopped. A game that plays, or
// plays a movie, is handed nothing: its next frame draws anyway.
TEST_F(AppDelegateTest, ARedrawOfAGameThatDoesNotPlayDrawsItsSceneAndStepsNothing)
{
    std::atomic<int> shown{0};
    App::FrameHooks hooks;
    hooks.shown = [&](std::uint64_t) { ++shown; };
    Launch(hooks);
    // The launch frame may itself count as shown, so the number is noted here and the redraws are
    // checked against it, not against 0.
    int const shownAtLaunch = shown;
    m_Log.Take();
    RunPasses(1, [&] { m_Shell->RedrawPicture(); });
    EXPECT_THAT(m_Log.Take(), ElementsAre("Deactivated", "Render", "Present"));
    RunPasses(1, [&] { m_Shell->RedrawPicture(); });
    EXPECT_THAT(m_Log.Take(), ElementsAre("Render", "Present"));
    EXPECT_EQ(shown, shownAtLaunch);
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0);

    m_Shell->SetPlayingMovie(true);
    // No pass is granted here: the counter staying at 0 proves it without stepping a frame. For
    // the playing game below, the counter must likewise stay at -1, as a single granted pass would
    // end its free run.
    m_Shell->RedrawPicture();
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), 0) << "a movie's pass would step it";
    m_Shell->SetPlayingMovie(false);

    m_Shell->WindowDidBecomeKey(true);
    m_Shell->SetGLViewTop(true);
    m_Shell->Activate();
    m_Shell->RedrawPicture();
    EXPECT_EQ(m_Shell->GetFrameThrottle().GetCounter(), -1) << "a playing game's free run is left alone";
}

} // namespace
