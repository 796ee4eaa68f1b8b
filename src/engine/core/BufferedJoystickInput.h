#pragma once

#include "engine/core/BufferedButtonState.h"
#include "engine/core/JoystickInput.h"

#include <cstdint>
#include <unordered_map>

namespace ZEngine {

// What game code polls of the joysticks: every axis with its value at the
// last frame roll, every button with at most one visible change per frame,
// and how many joysticks have been heard from. Entries are made the first
// time they are queried or receive an event, and are kept.
class BufferedJoystickInput : public JoystickObserver {
public:
    class AxisState {
    public:
        float GetValue() const { return m_Current; }
        float GetPrevious() const { return m_Previous; }

    private:
        friend class BufferedJoystickInput;

        // -1 lies inside no binding range, so a silent axis binds nothing.
        float m_Previous = -1.0f;
        float m_Current = -1.0f;
    };

    using ButtonState = BufferedButtonState;

    explicit BufferedJoystickInput(JoystickInput& source) : JoystickObserver(source) {}

    std::int32_t GetJoystickCount() const { return m_JoystickCount; }
    AxisState const& GetAxis(std::uint32_t joystick, std::uint32_t axis) { return m_Axes[MakeKey(joystick, axis)]; }
    ButtonState const& GetButton(std::uint32_t joystick, std::uint32_t button)
    {
        return m_Buttons[MakeKey(joystick, button)];
    }
    // The button pressed last of those now down (fewest frames held; any one
    // of a tie), or (0, 0) and its state when none is down.
    ButtonState const& GetPressedButton(std::uint32_t& joystick, std::uint32_t& button);

    void OnUpdate(ZUtil::TimeStep const& timeStep) override;
    void OnAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value) override;
    void OnButtonDown(std::uint32_t joystick, std::uint32_t button) override;
    void OnButtonUp(std::uint32_t joystick, std::uint32_t button) override;

private:
    static std::uint64_t MakeKey(std::uint32_t joystick, std::uint32_t id)
    {
        return (static_cast<std::uint64_t>(joystick) << 32) | id;
    }
    void CountJoystick(std::uint32_t joystick);

    std::int32_t m_JoystickCount = 0;
    std::unordered_map<std::uint64_t, AxisState> m_Axes;
    std::unordered_map<std::uint64_t, ButtonState> m_Buttons;
};

} // namespace ZEngine
