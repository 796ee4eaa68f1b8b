/*
 * Exercises the queue that hands calls to whichever thread pumps it with RunPending; in these
 * tests the test's own thread plays the main thread. Post only stores a call, while PostAndWait
 * blocks a background caller until a round has run its call. A test with a second thread must
 * therefore keep pumping until that thread is finished, and join it only afterwards.
 */
#include "services/MainThreadQueue.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

namespace {

using App::MainThreadQueue;

TEST(MainThreadQueueTest, APostedCallRunsAtTheNextRoundInPostingOrderEvenFromTheMainThread)
{
    MainThreadQueue queue;
    std::vector<int> ran;
    queue.Post([&] { ran.push_back(1); });
    queue.Post([&] {
        ran.push_back(2);
        // Posted while a round is running, so it waits for the next one: the first RunPending
        // returns 2, the second 1.
        queue.Post([&] { ran.push_back(3); });
    });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.RunPending(), 2u);
    EXPECT_THAT(ran, testing::ElementsAre(1, 2));
    EXPECT_EQ(queue.RunPending(), 1u);
    EXPECT_THAT(ran, testing::ElementsAre(1, 2, 3));
}

TEST(MainThreadQueueTest, AWaitingCallHasRunWhenItReturns)
{
    MainThreadQueue queue;
    bool onMain = false;
    queue.PostAndWait([&] { onMain = true; });
    EXPECT_TRUE(onMain) << "on the main thread it runs at once";

    std::atomic<bool> ran{false};
    std::atomic<bool> sawRun{false};
    std::thread sender([&] {
        queue.PostAndWait([&] { ran = true; });
        sawRun = ran.load();
    });
    // Joining before this loop would deadlock, since the sender blocks in PostAndWait until a
    // round here runs its call. RunPending returns 0 until that call has arrived.
    while (queue.RunPending() == 0) {
        std::this_thread::yield();
    }
    sender.join();
    EXPECT_TRUE(sawRun);

    std::promise<std::thread::id> where;
    MainThreadQueue::RunInBackground([&] { where.set_value(std::this_thread::get_id()); });
    EXPECT_NE(where.get_future().get(), std::this_thread::get_id());
}

TEST(MainThreadQueueTest, ACallThatThrowsLetsTheRestOfItsRoundRunAndItsErrorReachesTheCaller)
{
    MainThreadQueue queue;
    std::vector<int> ran;
    queue.Post([&] { ran.push_back(1); });
    queue.Post([] { throw std::runtime_error("database is locked"); });
    queue.Post([&] { ran.push_back(3); });
    queue.PostAfter(std::chrono::seconds(0), nullptr, [&] { ran.push_back(4); });
    // The error leaves RunPending only after the whole round has run, which is why 3 and 4 are
    // recorded although the second call threw.
    EXPECT_THROW(queue.RunPending(), std::runtime_error);
    EXPECT_THAT(ran, testing::ElementsAre(1, 3, 4));

    // A thread waiting for what it posted before is let go; one waiting for
    // the failed call gets its error.
    std::atomic<bool> done{false};
    std::thread game([&] {
        queue.Post([] { throw std::runtime_error("database is locked"); });
        queue.WaitForPostedCalls();
        EXPECT_THROW(queue.PostAndWait([] { throw std::runtime_error("disk full"); }), std::runtime_error);
        done = true;
    });
    int thrown = 0;
    // Both waits on the game thread need rounds run here. The plain Post's error surfaces in this
    // loop, while the PostAndWait error is rethrown on the game thread, so the count ends at 1,
    // not 2.
    while (!done) {
        try {
            queue.RunPending();
        } catch (std::runtime_error const&) {
            ++thrown;
        }
        std::this_thread::yield();
    }
    game.join();
    EXPECT_EQ(thrown, 1) << "the waiter's error is the waiter's alone";
}

} // namespace
