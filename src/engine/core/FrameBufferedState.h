#pragma once

#include <cstdint>
#include <deque>

namespace ZEngine {

// The one-change-per-frame rule shared by pointer records, keys and joystick
// buttons. An event takes effect at once when nothing has changed since the
// last frame roll and is queued otherwise; each roll then applies queued
// events until one changes the state. So a press and a release between two
// frames are seen as pressed in one frame and released in the next.
// TDerived supplies Apply(TEvent const&), which changes the state.
template <class TDerived, class TEvent>
class FrameBufferedState {
public:
    static constexpr std::uint32_t Up = 0;
    static constexpr std::uint32_t Down = 1;

    bool IsDown() const { return m_State == Down; }
    bool WasPressed() const { return m_State == Down && m_PreviousState != Down; }

protected:
    void Receive(TEvent const& event)
    {
        if (m_Pending.empty() && m_State == m_PreviousState) {
            Self().Apply(event);
        } else {
            m_Pending.push_back(event);
        }
    }

    void Roll()
    {
        m_PreviousState = m_State;
        if (m_State == Down) {
            ++m_DownFrames;
        }
        while (!m_Pending.empty() && m_State == m_PreviousState) {
            TEvent const event = m_Pending.front();
            m_Pending.pop_front();
            Self().Apply(event);
        }
    }

    // The state changes an Apply makes: going down starts the frame count.
    void GoDown()
    {
        if (m_State != Down) {
            m_DownFrames = 0;
        }
        m_State = Down;
    }
    void GoUp(std::uint32_t state)
    {
        m_State = state;
        m_DownFrames = -1;
    }

    std::uint32_t m_PreviousState = Up;
    std::uint32_t m_State = Up;
    std::int32_t m_DownFrames = -1; // -1 while not down, then frames since the press

private:
    TDerived& Self() { return static_cast<TDerived&>(*this); }

    std::deque<TEvent> m_Pending;
};

} // namespace ZEngine
