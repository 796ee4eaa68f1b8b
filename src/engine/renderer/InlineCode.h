#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZEngine {

// What starts at one position of a text: a colour code "|RRGGBB|", the
// double bar "||" that returns to the text's own colour, or one character
// (UTF-8, see GlyphAtlas). A bar that opens neither is an ordinary character.
struct InlineCode {
    enum class Kind { Character, RestoreColour, Colour };

    Kind kind = Kind::Character;
    std::size_t length = 1;
    // For Kind::Character: its code.
    std::int32_t character = 0;
    // For Kind::Colour; a digit that is not hexadecimal counts as 0.
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    static InlineCode Read(std::string const& text, std::size_t position);
};

} // namespace ZEngine
