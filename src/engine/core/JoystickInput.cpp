#include "engine/core/JoystickInput.h"

#include "engine/core/CharacterCode.h"

namespace ZEngine {

std::string JoystickInput::GetAxisName(std::uint32_t axis)
{
    switch (axis) {
    case 0: return "None";
    case MakeCharacterCode("x"): return "X";
    case MakeCharacterCode("y"): return "Y";
    case MakeCharacterCode("z"): return "Z";
    case MakeCharacterCode("r"): return "R";
    case MakeCharacterCode("u"): return "U";
    case MakeCharacterCode("v"): return "V";
    case MakeCharacterCode("dpdX"): return "D-Pad X";
    case MakeCharacterCode("dpdY"): return "D-Pad Y";
    default: return "Unknown";
    }
}

} // namespace ZEngine
