/*
 * Moves work onto the main thread along two routes: m_Calls, run in posting order, and m_Delayed,
 * kept sorted by due time. RunPending drains both and runs the calls without the lock, so that
 * they can post or cancel in turn. The counters m_Posted and m_Ran let another thread wait until
 * the main thread has caught up with it. One mutex guards this state, and one condition variable
 * serves both the main thread waiting for work and the threads waiting for progress.
 */
#include "services/MainThreadQueue.h"

#include "util/Thread.h"

#include <algorithm>
#include <exception>
#include <future>
#include <utility>

namespace App {

void MainThreadQueue::Post(std::function<void()> call)
{
    {
        std::lock_guard lock(m_Mutex);
        m_Calls.push_back(std::move(call));
        ++m_Posted;
    }
    m_Changed.notify_all();
}

bool MainThreadQueue::WaitForCalls(Clock::duration timeout)
{
    std::unique_lock lock(m_Mutex);
    return m_Changed.wait_for(lock, timeout, [this] { return !m_Calls.empty(); });
}

void MainThreadQueue::WaitForPostedCalls()
{
    std::unique_lock lock(m_Mutex);
    // Fixed on entry, so later posts do not prolong the wait: with m_Posted at 5 and m_Ran at 3,
    // it ends once m_Ran reaches 5.
    std::uint64_t const target = m_Posted;
    m_Changed.wait(lock, [&] { return m_Ran >= target || m_WaitersReleased; });
}

bool MainThreadQueue::ReleaseWaiters(bool released)
{
    bool previous = false;
    {
        std::lock_guard lock(m_Mutex);
        previous = std::exchange(m_WaitersReleased, released);
    }
    // Threads already blocked in WaitForPostedCalls look at the flag again only when woken.
    m_Changed.notify_all();
    return previous;
}

void MainThreadQueue::PostAndWait(std::function<void()> const& call)
{
    if (std::this_thread::get_id() == m_MainThread) {
        call();
        return;
    }
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    // The captured references stay valid because this frame is blocked in get() until the promise
    // is set.
    Post([&call, &done] {
        try {
            call();
            done.set_value();
        } catch (...) {
            done.set_exception(std::current_exception());
        }
    });
    ran.get();
}

void MainThreadQueue::RunInBackground(std::function<void()> call)
{
    ZUtil::Thread::Detached(std::move(call), 0);
}

void MainThreadQueue::PostAfter(Clock::duration delay, void const* owner, std::function<void()> call)
{
    Clock::time_point const due = Clock::now() + delay;
    std::lock_guard lock(m_Mutex);
    // With due times 10, 20 and 20 queued, a new 20 goes in at index 3, behind its equals.
    auto const at = std::upper_bound(m_Delayed.begin(), m_Delayed.end(), due,
                                     [](Clock::time_point t, Delayed const& d) { return t < d.due; });
    m_Delayed.insert(at, Delayed{due, owner, m_NextDelayed++, std::move(call)});
}

void MainThreadQueue::CancelDelayed(void const* owner)
{
    std::lock_guard lock(m_Mutex);
    std::erase_if(m_Delayed, [owner](Delayed const& d) { return d.owner == owner; });
}

std::size_t MainThreadQueue::RunPending() { return RunPending(Clock::now()); }

std::size_t MainThreadQueue::RunPending(Clock::time_point now)
{
    std::deque<std::function<void()>> calls;
    std::uint64_t lastDelayed = 0;
    {
        std::lock_guard lock(m_Mutex);
        calls.swap(m_Calls);
        // Marks where this round ends: if it is 7, a delayed call numbered 7 or higher waits for a
        // later round even when already due.
        lastDelayed = m_NextDelayed;
    }
    std::exception_ptr firstError;
    // Every call of the round runs and is counted even when one throws, so
    // no waiter is left waiting for a call that will never be run.
    auto const guarded = [&firstError](std::function<void()>& call) {
        try {
            call();
        } catch (...) {
            if (!firstError) {
                firstError = std::current_exception();
            }
        }
    };
    for (auto& call : calls) {
        guarded(call);
    }
    {
        std::lock_guard lock(m_Mutex);
        // Raised only after the whole batch has run, so the count never covers a call still in
        // progress.
        m_Ran += calls.size();
    }
    m_Changed.notify_all();
    std::size_t ran = calls.size();
    // Delayed calls are taken one at a time, so one that cancels the others
    // of its owner also cancels those due in this same round.
    for (;;) {
        std::function<void()> call;
        {
            std::lock_guard lock(m_Mutex);
            auto const due = std::find_if(m_Delayed.begin(), m_Delayed.end(), [&](Delayed const& d) {
                return d.due <= now && d.sequence < lastDelayed;
            });
            if (due == m_Delayed.end()) {
                break;
            }
            // Taken out under the lock but run after its release, since the call may use PostAfter
            // or CancelDelayed, which lock the same non-recursive mutex.
            call = std::move(due->call);
            m_Delayed.erase(due);
        }
        guarded(call);
        ++ran;
    }
    if (firstError) {
        std::rethrow_exception(firstError);
    }
    return ran;
}

} // namespace App
