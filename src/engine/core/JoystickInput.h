#pragma once

#include "engine/core/InputHub.h"

#include <cstdint>
#include <string>

namespace ZEngine {

class JoystickObserver;

// The joystick hub. Axis identifiers are packed like ZUtil::FourCC: "x", "y", "z", "r",
// "u", "v" and the direction pad's "dpdX" and "dpdY"; a platform source scales
// full deflection to +-100. The shell delivers game controllers' events.
class JoystickInput : public InputHub<JoystickObserver> {
public:
    JoystickInput() = default;

    void AxisMoved(std::uint32_t joystick, std::uint32_t axis, float value);
    void ButtonDown(std::uint32_t joystick, std::uint32_t button);
    void ButtonUp(std::uint32_t joystick, std::uint32_t button);

    // The name shown to the player for an axis; "Unknown" when it has none.
    static std::string GetAxisName(std::uint32_t axis);
};

class JoystickObserver : public InputObserver<JoystickObserver> {
public:
    explicit JoystickObserver(JoystickInput& source) : InputObserver(source) {}
    virtual ~JoystickObserver() = default;

    virtual void OnUpdate(ZUtil::TimeStep const& timeStep) = 0;
    virtual void OnAxisMoved(std::uint32_t joystick, std::uint32_t axis, float value) = 0;
    virtual void OnButtonDown(std::uint32_t joystick, std::uint32_t button) = 0;
    virtual void OnButtonUp(std::uint32_t joystick, std::uint32_t button) = 0;
};

} // namespace ZEngine
