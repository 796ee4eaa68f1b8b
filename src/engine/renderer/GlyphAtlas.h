#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ZEngine {

// Where a font's glyph cells go in its atlas: cells are pixelSize wide and
// pixelSize + 1 tall, laid out row by row in a power-of-two bitmap no larger
// than the GL maximum texture size.
struct AtlasLayout {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t cellsPerRow = 0;
    std::int32_t rows = 0;

    // Throws ZUtil::ArgumentException "Too many characters." when the height
    // would exceed the maximum texture size.
    static AtlasLayout Compute(int graphicCount, int pixelSize, int maxTextureSize);
};

// A TrueType face rasterised at one pixel size for one character set: the
// 8-bit coverage bitmap of every graphic character, a glyph record and kerning
// for every character, and the face's line metrics. Nothing of FreeType is
// kept once it is built. Text and character sets are UTF-8: a character's
// code is its code point; a byte that starts no well-formed sequence is a
// character of its own with a negative code, which never gets a cell.
class GlyphAtlas {
public:
    struct Glyph {
        float leftU = 0.0f;   // cell's left edge / atlas width
        float rightU = 0.0f;  // (cell x + bitmap width) / atlas width
        float bottomV = 0.0f; // (cell y + bitmap rows) / atlas height
        float topV = 0.0f;    // cell y / atlas height
        float left = 0.0f;    // bitmap left bearing, pixels
        float right = 0.0f;   // left bearing + bitmap width
        float bottom = 0.0f;  // top bearing - bitmap rows
        float top = 0.0f;     // top bearing
        float advance = 0.0f; // pen advance, pixels
    };

    using GlyphMap = std::map<std::int32_t, Glyph>;
    using KerningMap = std::map<std::pair<std::int32_t, std::int32_t>, float>;

    // Throws ZUtil::ArgumentException for a size below 1 or an empty set;
    // ZUtil::ReadRegularFile's exceptions when the file cannot be read;
    // ZUtil::EmptyFileException for an empty file and InvalidDataException,
    // in words, for one FreeType cannot read as a face.
    GlyphAtlas(std::string const& path, int pixelSize, std::string const& characterSet, int maxTextureSize);

    // The character code of a byte of text read alone: bytes 0x80 to 0xFF
    // are negative, whatever the signedness of plain char.
    static std::int32_t CharacterCode(char byte) { return static_cast<signed char>(byte); }
    // The code of the character at `position` (inside the text) and its length
    // in bytes.
    struct Character {
        std::int32_t code = 0;
        std::size_t length = 1;
    };
    static Character ReadCharacter(std::string_view text, std::size_t position);
    // The characters that get an atlas cell: printable ASCII but the space,
    // and every character past Latin-1's controls but its no-break space and
    // soft hyphen.
    static bool IsGraphic(std::int32_t code)
    {
        return (code >= 0x21 && code <= 0x7E) || (code >= 0xA1 && code != 0xAD);
    }

    GlyphMap const& GetGlyphs() const { return m_Glyphs; }
    KerningMap const& GetKerning() const { return m_Kerning; }
    float GetLineHeight() const { return m_LineHeight; }
    float GetDescender() const { return m_Descender; }
    float GetAscender() const { return m_Ascender; }
    AtlasLayout const& GetLayout() const { return m_Layout; }
    std::vector<std::uint8_t> const& GetPixels() const { return m_Pixels; }

    GlyphMap TakeGlyphs() { return std::move(m_Glyphs); }
    KerningMap TakeKerning() { return std::move(m_Kerning); }

private:
    GlyphMap m_Glyphs;
    KerningMap m_Kerning;
    float m_LineHeight = 0.0f;
    float m_Descender = 0.0f;
    float m_Ascender = 0.0f;
    AtlasLayout m_Layout;
    std::vector<std::uint8_t> m_Pixels;
};

} // namespace ZEngine
