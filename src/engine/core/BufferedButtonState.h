#pragma once

#include "engine/core/FrameBufferedState.h"

#include <cstdint>

namespace ZEngine {

// The per-frame state of one key or joystick button; events are 1 down and
// 0 up, a byte each, as a scripted burst can queue millions in one frame.
class BufferedButtonState : public FrameBufferedState<BufferedButtonState, std::uint8_t> {
public:
    void OnDown() { Receive(std::uint8_t{Down}); }
    void OnUp() { Receive(std::uint8_t{Up}); }
    void Roll() { FrameBufferedState::Roll(); }

    bool WasDown() const { return m_PreviousState == Down; }
    std::int32_t GetHoldCount() const { return m_DownFrames; }

private:
    friend class FrameBufferedState;

    void Apply(std::uint8_t kind)
    {
        if (kind == Down) {
            GoDown();
        } else if (kind == Up) {
            GoUp(Up);
        }
    }
};

// The entry of a map of button states that went down last: the fewest frames
// held among those down, any one of a tie. Null when none is down.
template <class TStateMap>
typename TStateMap::value_type const* FindLatestPressed(TStateMap const& states)
{
    typename TStateMap::value_type const* latest = nullptr;
    for (auto const& entry : states) {
        if (entry.second.IsDown() && (latest == nullptr || entry.second.GetHoldCount() < latest->second.GetHoldCount())) {
            latest = &entry;
        }
    }
    return latest;
}

} // namespace ZEngine
