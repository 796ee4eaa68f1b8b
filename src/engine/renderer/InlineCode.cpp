/*
 * Tells a caller what stands at one position of a text and how many bytes it takes, so that a
 * string can be walked by adding each length to the position.
 */
#include "engine/renderer/InlineCode.h"

#include "engine/renderer/GlyphAtlas.h"

namespace ZEngine {
namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

std::uint8_t HexByte(std::string const& text, std::size_t position)
{
    return static_cast<std::uint8_t>(HexDigit(text[position]) * 16 + HexDigit(text[position + 1]));
}

} // namespace

// The position must lie inside the text; its byte is read unchecked.
InlineCode InlineCode::Read(std::string const& text, std::size_t position)
{
    InlineCode code;
    if (text[position] != '|') {
        GlyphAtlas::Character const character = GlyphAtlas::ReadCharacter(text, position);
        code.character = character.code;
        code.length = character.length;
        return code;
    }
    // A bar that matches neither form below keeps this code and the default length of 1.
    code.character = '|';
    std::size_t const left = text.size() - position;
    if (left >= 2 && text[position + 1] == '|') {
        code.kind = Kind::RestoreColour;
        code.length = 2;
    } else if (left >= 8 && text[position + 7] == '|') {
        // Only the closing bar is tested, and the length check before it keeps all six digits in
        // range: "|FF8000|" gives 255, 128, 0.
        code.kind = Kind::Colour;
        code.length = 8;
        code.red = HexByte(text, position + 1);
        code.green = HexByte(text, position + 3);
        code.blue = HexByte(text, position + 5);
    }
    return code;
}

} // namespace ZEngine
