/*
 * Files joystick events into maps keyed by joystick and control number, which game code then
 * polls.
 */
#include "engine/core/BufferedJoystickInput.h"

#include <algorithm>
#include <limits>

namespace ZEngine {

BufferedJoystickInput::ButtonState const& BufferedJoystickInput::GetPressedButton(std::uint32_t& joystick,
                                                                                  std::uint32_t& button)
{
    // The key holds the joystick in its upper 32 bits and the button in the lower: 0x200000005 is
    // joystick 2, button 5.
    if (auto const* latest = FindLatestPressed(m_Buttons)) {
        joystick = static_cast<std::uint32_t>(latest->first >> 32);
        button = static_cast<std::uint32_t>(latest->first);
        return latest->second;
    }
    joystick = 0;
    button = 0;
    return GetButton(0, 0);
}

void BufferedJoystickInput::OnUpdate(ZUtil::TimeStep const&)
{
    for (auto& entry : m_Axes) {
        // Moves between two updates change only the current value, so after 0.2 and then 0.7 the
        // previous one is still that of the last update.
        entry.second.m_Previous = entry.second.m_Current;
    }
    for (auto& entry : m_Buttons) {
        entry.second.Roll();
    }
}

void BufferedJoystickInput::OnAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value)
{
    CountJoystick(joystick);
    m_Axes[MakeKey(joystick, axis)].m_Current = value; // the last value of a frame wins
}

void BufferedJoystickInput::OnButtonDown(std::uint32_t joystick, std::uint32_t button)
{
    CountJoystick(joystick);
    m_Buttons[MakeKey(joystick, button)].OnDown();
}

void BufferedJoystickInput::OnButtonUp(std::uint32_t joystick, std::uint32_t button)
{
    CountJoystick(joystick);
    m_Buttons[MakeKey(joystick, button)].OnUp();
}

// The count is the highest joystick number heard plus one and never falls: an event from joystick
// 3 alone makes it 4.
void BufferedJoystickInput::CountJoystick(std::uint32_t joystick)
{
    // Kept in range for joystick numbers that do not fit the signed count.
    auto const heard = std::min<std::int64_t>(std::int64_t{joystick} + 1, std::numeric_limits<std::int32_t>::max());
    m_JoystickCount = std::max(m_JoystickCount, static_cast<std::int32_t>(heard));
}

} // namespace ZEngine
