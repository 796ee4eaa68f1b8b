/*
 * Hands calls from other threads to the main thread through one mutex-guarded deque, which the
 * main thread empties a batch at a time.
 */
#include "platform/MainThreadQueue.h"

#include <future>

namespace App {

void MainThreadQueue::Post(std::function<void()> call)
{
    std::lock_guard lock(m_Mutex);
    m_Calls.push_back(std::move(call));
}

void MainThreadQueue::PostAndWait(std::function<void()> const& call)
{
    if (std::this_thread::get_id() == m_MainThread) {
        call();
        return;
    }
    std::promise<void> done;
    std::future<void> ran = done.get_future();
    Post([&call, &done] {
        call();
        done.set_value();
    });
    ran.wait();
}

void MainThreadQueue::RunInBackground(std::function<void()> call) { std::thread(std::move(call)).detach(); }

std::size_t MainThreadQueue::RunPending()
{
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_Mutex);
        calls.swap(m_Calls);
    }
    // Runs without the lock, so a call may itself Post; its addition lands in the emptied m_Calls.
    for (auto& call : calls) {
        call();
    }
    return calls.size();
}

} // namespace App
