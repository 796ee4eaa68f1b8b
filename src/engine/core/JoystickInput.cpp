/*
 * Passes each joystick event straight to every registered observer before returning and keeps no
 * record of axes or buttons itself. It also turns packed axis identifiers into display names.
 */
#include "engine/core/JoystickInput.h"

#include "util/FourCC.h"

namespace ZEngine {

void JoystickInput::AxisMoved(std::uint32_t joystick, std::uint32_t axis, float value)
{
    // Observers must not unregister inside the callback, because the hub is iterating over its set
    // of them.
    NotifyObservers([=](JoystickObserver& observer) { observer.OnAxisMoved(joystick, axis, value); });
}

void JoystickInput::ButtonDown(std::uint32_t joystick, std::uint32_t button)
{
    NotifyObservers([=](JoystickObserver& observer) { observer.OnButtonDown(joystick, button); });
}

void JoystickInput::ButtonUp(std::uint32_t joystick, std::uint32_t button)
{
    NotifyObservers([=](JoystickObserver& observer) { observer.OnButtonUp(joystick, button); });
}

std::string JoystickInput::GetAxisName(std::uint32_t axis)
{
    // The case labels are compile-time constants, so two axes with the same packed identifier
    // would fail to compile.
    switch (axis) {
    case 0: return "None";
    case ZUtil::FourCC("x").GetValue(): return "X";
    case ZUtil::FourCC("y").GetValue(): return "Y";
    case ZUtil::FourCC("z").GetValue(): return "Z";
    case ZUtil::FourCC("r").GetValue(): return "R";
    case ZUtil::FourCC("u").GetValue(): return "U";
    case ZUtil::FourCC("v").GetValue(): return "V";
    case ZUtil::FourCC("dpdX").GetValue(): return "D-Pad X";
    case ZUtil::FourCC("dpdY").GetValue(): return "D-Pad Y";
    default: return "Unknown";
    }
}

} // namespace ZEngine
