#pragma once

#include <cstddef>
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
    MainThreadQueue() = default;
    MainThreadQueue(MainThreadQueue const&) = delete;
    MainThreadQueue& operator=(MainThreadQueue const&) = delete;

    // Without waiting: the call runs at a later RunPending, also when posted
    // from the main thread itself.
    void Post(std::function<void()> call);

    // Waits until the call has run: at once on the main thread, else at the
    // main thread's next RunPending. Never from a thread the main thread may
    // be waiting for (the game thread): the two would wait for each other.
    void PostAndWait(std::function<void()> const& call);

    // Runs the call on a new thread of its own, without waiting.
    static void RunInBackground(std::function<void()> call);

    // Runs the calls posted so far; calls that they post wait for the next
    // round. Returns how many ran.
    std::size_t RunPending();

private:
    std::thread::id const m_MainThread = std::this_thread::get_id();
    std::mutex m_Mutex;
    std::deque<std::function<void()>> m_Calls;
};

} // namespace App
