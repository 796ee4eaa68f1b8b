/*
 * Holds the game thread at a counter that the frame clock and the main thread set under one mutex.
 * Changes wake the waiters on one shared condition variable, and each waiter tests its own
 * predicate again. The game thread uses up passes in WaitForFrameThrottle, while WaitForGameLoop
 * watches the same counter fall to 0.
 */
#include "shell/app/FrameThrottle.h"

#include <chrono>
#include <utility>

namespace App {

namespace {

// How often a waiting main thread asks whether to give up.
constexpr auto GiveUpPollPeriod = std::chrono::milliseconds(20);

} // namespace

// The caller must hold m_Mutex. After Release any requested value becomes -1, even the 0 from a
// cancel.
void FrameThrottle::SetLocked(std::int32_t value)
{
    m_Counter = m_Released ? -1 : value;
    // Either side may be waiting; every change wakes it to look again.
    m_Condition.notify_all();
}

void FrameThrottle::Tick()
{
    std::lock_guard lock(m_Mutex);
    SetLocked(1);
}

void FrameThrottle::WaitForFrameThrottle()
{
    std::unique_lock lock(m_Mutex);
    m_Condition.wait(lock, [this] { return m_Counter != 0; });
    // With 2 passes the first call leaves 1 and the second reaches 0 and runs the callback. At -1
    // nothing is counted down.
    if (m_Counter >= 1 && --m_Counter == 0 && m_LastPassUsed) {
        // The member is emptied before the call, so the callback cannot run twice.
        std::exchange(m_LastPassUsed, {})();
    }
    m_Condition.notify_all();
}

void FrameThrottle::NotifyFrameThrottle()
{
    std::lock_guard lock(m_Mutex);
    SetLocked(-1);
}

void FrameThrottle::GrantPass()
{
    std::lock_guard lock(m_Mutex);
    if (m_Counter == 0 && !m_Closed) {
        SetLocked(1);
    }
}

void FrameThrottle::CancelFrameThrottle()
{
    std::lock_guard lock(m_Mutex);
    SetLocked(0);
}

void FrameThrottle::WaitForGameLoop(std::int32_t n, std::function<void()> lastPassUsed,
                                    std::function<bool()> const& giveUp)
{
    std::unique_lock lock(m_Mutex);
    std::int32_t const saved = m_Counter;
    SetLocked(n);
    if (m_Counter >= 1) {
        m_LastPassUsed = std::move(lastPassUsed);
        auto const used = [this] { return m_Counter <= 0 || m_Closed; };
        while (!m_Condition.wait_for(lock, GiveUpPollPeriod, used)) {
            if (giveUp && giveUp()) {
                break;
            }
        }
        // After giving up, the callback may still be stored; dropping it stops a later pass from
        // running it once this caller has returned.
        m_LastPassUsed = nullptr;
    }
    SetLocked(saved);
}

void FrameThrottle::Release()
{
    std::lock_guard lock(m_Mutex);
    m_Released = true;
    SetLocked(-1);
}

void FrameThrottle::Close()
{
    std::lock_guard lock(m_Mutex);
    m_Closed = true;
    SetLocked(0);
}

std::int32_t FrameThrottle::GetCounter() const
{
    std::lock_guard lock(m_Mutex);
    return m_Counter;
}

} // namespace App
