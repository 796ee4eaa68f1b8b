/*
 * Tests when the audio session allows music, and the main-thread queue on which its retries run.
 * The session is driven through activation, deactivation and interruptions while a recording
 * listener notes what it is told. The retry test uses a fake probe and passes chosen times to
 * RunPending, so it never sleeps. The queue tests cover due order, cancelling by owner, and calls
 * posted while others run.
 */
#include "audio/AudioSession.h"
#include "services/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Keeps every answer in order, so a test can check how often it was told as well as what.
class RecordingListener : public App::CanPlayMusicListener {
public:
    void CanPlayMusic(bool allowed) override { heard.push_back(allowed); }
    std::vector<bool> heard;
};

} // namespace

TEST(AudioSession, AllowsMusicFromStartUnlessItIsSwitchedOff)
{
    App::MainThreadQueue mainThread;
    for (bool const switchedOff : {false, true}) {
        SCOPED_TRACE(switchedOff);
        {
            App::AudioSession session(mainThread, switchedOff);
            EXPECT_EQ(App::AudioSession::Get(), &session);
            EXPECT_EQ(session.CanPlayMusic(), !switchedOff);
            session.ActivateMusic();
            session.AudioInterrupted(false);
            EXPECT_EQ(session.CanPlayMusic(), !switchedOff);
        }
        // The inner scope has destroyed the session, which must also withdraw it from Get.
        EXPECT_EQ(App::AudioSession::Get(), nullptr);
    }
}

TEST(AudioSession, TellsItsListenerOnlyOfChanges)
{
    App::MainThreadQueue mainThread;
    App::AudioSession session(mainThread, false);
    auto listener = std::make_shared<RecordingListener>();
    session.SetCanPlayMusicListener(listener);

    session.ActivateMusic();
    // Music was already allowed, so activating is no change.
    EXPECT_TRUE(listener->heard.empty());

    session.DeactivateMusic();
    session.DeactivateMusic();
    session.AudioInterrupted(true);
    // Three calls in a row forbid music, yet only the first is a change.
    EXPECT_EQ(listener->heard, std::vector<bool>{false});
    EXPECT_FALSE(session.CanPlayMusic());

    session.AudioInterrupted(false);
    session.ActivateMusic();
    EXPECT_EQ(listener->heard, (std::vector<bool>{false, true}));
    EXPECT_TRUE(session.CanPlayMusic());

    // A replaced listener hears nothing more; one that is gone is skipped.
    auto second = std::make_shared<RecordingListener>();
    session.SetCanPlayMusicListener(second);
    session.AudioInterrupted(true);
    EXPECT_EQ(listener->heard.size(), 2u);
    EXPECT_EQ(second->heard, std::vector<bool>{false});
    // Drops the test's reference to the listener; the activation below must still take effect.
    second.reset();
    session.ActivateMusic();
    EXPECT_TRUE(session.CanPlayMusic());
}

TEST(AudioSession, AFailedDecisionIsRetriedAfterOneToFiveSecondsUntilOneSucceeds)
{
    using namespace std::chrono_literals;
    App::MainThreadQueue mainThread;
    bool outputOpens = false;
    int probes = 0;
    // Taken before the session exists, so its retries fall due a little after start plus whole
    // seconds. The extra 500 ms and 100 ms in the times below leave room for that gap.
    auto const start = App::MainThreadQueue::Clock::now();
    App::AudioSession session(mainThread, false, [&] {
        ++probes;
        return outputOpens;
    });
    auto listener = std::make_shared<RecordingListener>();
    session.SetCanPlayMusicListener(listener);
    EXPECT_FALSE(session.CanPlayMusic());
    EXPECT_EQ(probes, 1);

    // Activating again replaces the waiting retries instead of adding to them.
    session.ActivateMusic();
    EXPECT_EQ(probes, 2);
    mainThread.RunPending(start + 2500ms);
    // Two direct probes plus two retries; had the first set of retries survived, there would be
    // six.
    EXPECT_EQ(probes, 4) << "the retries at 1 and 2 seconds";

    outputOpens = true; // the device came back
    mainThread.RunPending(start + 3100ms);
    // The retry at 3 seconds is the first to find the output open.
    EXPECT_EQ(probes, 5);
    EXPECT_TRUE(session.CanPlayMusic());
    EXPECT_EQ(listener->heard, std::vector<bool>{true});
    mainThread.RunPending(start + 10s);
    EXPECT_EQ(probes, 5) << "the success cancelled the retries at 4 and 5 seconds";

    // The background cancels retries; an interruption's end decides once.
    outputOpens = false;
    session.AudioInterrupted(false);
    session.ActivateMusic();
    session.DeactivateMusic();
    // Five so far, one for the interruption's end and one for the activation; deactivating does
    // not probe.
    EXPECT_EQ(probes, 7);
    mainThread.RunPending(start + 20s);
    EXPECT_EQ(probes, 7);
    EXPECT_EQ(listener->heard, (std::vector<bool>{true, false}));
}

TEST(MainThreadQueue, DelayedCallsRunWhenDueInDueOrderAndCanBeCancelledByOwner)
{
    using namespace std::chrono_literals;
    App::MainThreadQueue queue;
    std::vector<int> ran;
    // Both values are 0: the owners are told apart by address.
    int const a = 0;
    int const b = 0;
    auto const start = App::MainThreadQueue::Clock::now();
    queue.PostAfter(2s, &a, [&] { ran.push_back(2); });
    queue.PostAfter(1s, &a, [&] { ran.push_back(1); });
    queue.PostAfter(3s, &b, [&] { ran.push_back(3); });
    queue.Post([&] { ran.push_back(0); });
    EXPECT_EQ(queue.RunPending(start), 1u);
    // The calls due at 1 and 2 seconds run in due order although they were posted the other way
    // round; the one at 3 seconds stays.
    EXPECT_EQ(queue.RunPending(start + 2500ms), 2u);
    queue.PostAfter(1s, &b, [&] { ran.push_back(4); });
    // Drops both of b's waiting calls, the one due at 3 seconds and the one just posted.
    queue.CancelDelayed(&b);
    EXPECT_EQ(queue.RunPending(start + 10s), 0u);
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(MainThreadQueue, RunsPostedCallsInOrderAndLeavesTheirOwnPostsForTheNextRound)
{
    App::MainThreadQueue queue;
    std::vector<int> ran;
    std::thread poster([&] {
        queue.Post([&] { ran.push_back(1); });
        queue.Post([&] {
            ran.push_back(2);
            queue.Post([&] { ran.push_back(3); });
        });
    });
    // Joining first ensures both calls are queued and that only this thread touches the vector
    // from here on.
    poster.join();

    // The count covers the calls run in this round; the one posted by the second call waits for
    // the next.
    EXPECT_EQ(queue.RunPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.RunPending(), 0u);
}
