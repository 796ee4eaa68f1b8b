#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace App {

// Calls handed to the main thread: any thread posts, the main thread (the one
// that made the queue) runs them in posting order whenever it calls
// RunPending.
class MainThreadQueue {
public:
    using Clock = std::chrono::steady_clock;

    MainThreadQueue() = default;
    MainThreadQueue(MainThreadQueue const&) = delete;
    MainThreadQueue& operator=(MainThreadQueue const&) = delete;

    // Without waiting: the call runs at a later RunPending, also when posted
    // from the main thread itself.
    void Post(std::function<void()> call);

    // Waits until the call has run: at once on the main thread, else at the
    // main thread's next RunPending; an exception it throws is thrown on to
    // the waiter. Never from a thread the main thread may be waiting for (the
    // game thread): the two would wait for each other.
    void PostAndWait(std::function<void()> const& call);

    // Runs the call on a new thread of its own, without waiting. Throws
    // ZUtil::ThreadRefusedException, naming the limit, when the system makes
    // no thread.
    static void RunInBackground(std::function<void()> call);

    // Without waiting: the call runs at the first RunPending at least `delay`
    // after now. `owner` names the call for CancelDelayed.
    void PostAfter(Clock::duration delay, void const* owner, std::function<void()> call);
    // Drops every delayed call of `owner` that has not run yet.
    void CancelDelayed(void const* owner);

    // Runs the calls posted so far and the delayed calls that are due by now
    // (in due order, after the others); calls that they post wait for the
    // next round. Returns how many ran. A call that throws does not stop the
    // others of the round: they all run, then the first exception is thrown
    // on to the caller.
    std::size_t RunPending();
    std::size_t RunPending(Clock::time_point now);

    // Main thread: waits up to timeout for a call to be posted; true when
    // one waits to run.
    bool WaitForCalls(Clock::duration timeout);
    // Any thread but the main one: waits until every call posted before this
    // one has run (delayed calls aside), unless waiters are released.
    // Headless runs use it to let each frame start only after the main
    // thread has handled what earlier frames posted, so that the answer to a
    // prompt lands on the same frame in every run.
    void WaitForPostedCalls();
    // Main thread: while released, WaitForPostedCalls returns at once. For
    // the times the main thread itself waits for the game thread (start-up,
    // lifecycle changes, quitting), which would otherwise wait for each
    // other. Answers the previous setting.
    bool ReleaseWaiters(bool released);

private:
    struct Delayed {
        Clock::time_point due;
        void const* owner;
        std::uint64_t sequence;
        std::function<void()> call;
    };

    std::thread::id const m_MainThread = std::this_thread::get_id();
    std::mutex m_Mutex;
    std::deque<std::function<void()>> m_Calls;
    std::deque<Delayed> m_Delayed; // by due time; equal times keep posting order
    std::uint64_t m_NextDelayed = 0;
    std::condition_variable m_Changed;
    std::uint64_t m_Posted = 0;
    std::uint64_t m_Ran = 0;
    bool m_WaitersReleased = false;
};

} // namespace App
