#pragma once

#include <cstdint>
#include <map>
#include <string>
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
// kept once it is built. Characters are single bytes; bytes 0x80 and above
// are negative codes and never get a cell.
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

    // The character code of a byte of text: bytes 0x80 to 0xFF are negative,
    // whatever the signedness of plain char.
    static std::int32_t CharacterCode(char byte) { return static_cast<signed char>(byte); }
    // Printable ASCII but the space: the characters that get an atlas cell.
    static bool IsGraphic(std::int32_t code) { return code >= 0x21 && code <= 0x7E; }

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
