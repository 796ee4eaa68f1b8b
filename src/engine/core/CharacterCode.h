#pragma once

#include <cstdint>
#include <string_view>

namespace ZEngine {

// Packs one to four ASCII characters into a 32-bit code, the first character
// in the most significant byte used: "up" is 0x00007570, "pgdn" 0x7067646E.
// Key, joystick axis and binding type identifiers are codes of this kind.
constexpr std::uint32_t MakeCharacterCode(std::string_view characters)
{
    std::uint32_t code = 0;
    for (char c : characters.substr(0, 4)) {
        code = (code << 8) | static_cast<unsigned char>(c);
    }
    return code;
}

} // namespace ZEngine
