#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

namespace App {

// Paces the game thread by the frame clock and lets the main thread hand it a
// number of frames and wait for them. The counter reads: above 0, passes the
// game thread may still make; 0, it waits; -1, it runs freely.
class FrameThrottle {
public:
    // Frame clock tick under the hard frame-rate limit: allow one frame. Set,
    // not added: ticks the game thread missed do not pile up into a catch-up.
    void Tick();
    // Game thread: wait while the counter is 0, then use one pass if any.
    void WaitForFrameThrottle();
    // Free run (the frame clock was started).
    void NotifyFrameThrottle();
    // One pass for a game thread held by a stopped clock (the counter 0),
    // without waiting for it; nothing while it runs or has passes left.
    void GrantPass();
    // Stop the game thread at the end of its frame.
    void CancelFrameThrottle();
    // Main thread: hand over n passes and return once they are used, then put
    // the counter back. Below 1 the counter is set and restored at once. Must
    // not be called while holding a lock the game thread needs for a frame.
    // Returns at once once the game thread has ended. lastPassUsed, if any,
    // runs on the game thread as it takes the last of the n passes, before
    // it starts another frame, under the throttle's lock. giveUp, if any, is
    // asked every few milliseconds: once it holds, the wait ends with the
    // passes not all used (a game thread stuck in its start must not hold
    // the main thread with it).
    void WaitForGameLoop(std::int32_t n, std::function<void()> lastPassUsed = {},
                         std::function<bool()> const& giveUp = {});
    // The game thread's last act: counter 0, and no one waits for it again.
    void Close();
    // The run is over: the game thread runs freely to its end. Nothing
    // re-arms or cancels the throttle afterwards (a movie ending in the last
    // frame, a pause), or the game thread could wait for a tick that never
    // comes and the game would never shut down.
    void Release();

    std::int32_t GetCounter() const;

private:
    void SetLocked(std::int32_t value);

    mutable std::mutex m_Mutex;
    std::condition_variable m_Condition;
    std::int32_t m_Counter = 0;
    bool m_Closed = false;
    bool m_Released = false;
    std::function<void()> m_LastPassUsed; // while WaitForGameLoop waits
};

} // namespace App
