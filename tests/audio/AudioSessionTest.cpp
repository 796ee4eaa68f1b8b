#include "platform/AudioSession.h"
#include "platform/MainThreadQueue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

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
    EXPECT_TRUE(listener->heard.empty());

    session.DeactivateMusic();
    session.DeactivateMusic();
    session.AudioInterrupted(true);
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
    second.reset();
    session.ActivateMusic();
    EXPECT_TRUE(session.CanPlayMusic());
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
    poster.join();

    EXPECT_EQ(queue.RunPending(), 2u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.RunPending(), 0u);
}
