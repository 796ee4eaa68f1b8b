#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace App {

// Calls handed to the main thread without waiting: any thread posts, the main
// thread runs them in posting order whenever it calls RunPending.
class MainThreadQueue {
public:
    void Post(std::function<void()> call);

    // Runs the calls posted so far; calls that they post wait for the next
    // round. Returns how many ran.
    std::size_t RunPending();

private:
    std::mutex m_Mutex;
    std::deque<std::function<void()>> m_Calls;
};

} // namespace App
