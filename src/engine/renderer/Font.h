#pragma once

#include "engine/renderer/GlyphAtlas.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ZEngine {

// A TrueType face rasterised at one pixel size into one alpha texture (the
// glyph atlas), with a glyph record and kerning for every character of its
// set and the face's line metrics. Fonts are shared through a cache that
// holds them weakly: a font lives as long as some text uses it. Needs a
// current GL context.
class Font {
public:
    using Glyph = GlyphAtlas::Glyph;

    // Letters, digits, 30 punctuation marks and the space; no grave accent or
    // tilde.
    static inline std::string const DefaultCharacterSet =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!@#$%^&*()-=_+[]\\{}|;':\",./<>? ";

    // The default set and Latin-1's graphic characters (from the inverted
    // exclamation mark to y with diaeresis), in UTF-8.
    static std::string const& Latin1CharacterSet();
    // The set for drawing the text: the default one while the text is ASCII,
    // the Latin-1 one beyond, so that ASCII text keeps its smaller atlas.
    static std::string const& CharacterSetFor(std::string const& text);

    // The cached font of this file, size and character set, or a new one.
    static std::shared_ptr<Font> Get(std::string const& name, int pixelSize, std::string const& characterSet);

    // `name` is relative to the engine's resource path. Throws
    // ZUtil::ArgumentException for a size below 1 or an empty set, and "Too
    // many characters." when the atlas would exceed the GL maximum texture
    // size; ZUtil::NeededFileUnreadableException (an InvalidDataException)
    // naming the file and saying why when it is missing, cannot be read, is
    // empty, is not a regular file or not a face, or when the set has '?' (the
    // stand-in for characters without a glyph) and the face cannot draw it;
    // ZUtil::FreeTypeException when FreeType fails.
    Font(std::string const& name, int pixelSize, std::string const& characterSet);
    ~Font();
    Font(Font const&) = delete;
    Font& operator=(Font const&) = delete;

    // The record of a code, or of '?' for a code without one. Throws
    // ZUtil::InvalidOperationException when '?' has none either.
    Glyph const& GetGlyph(int code) const;
    // Kerning of a pair in pixels, each code without a record taken as '?'.
    // Throws ZUtil::InvalidOperationException for a pair without an entry.
    float GetKerning(int left, int right) const;
    // The right edge of the last glyph's ink, in atlas pixels, with the ink
    // of the first glyph starting at 0. Colour codes are skipped exactly as a
    // label skips them, so text measures as it is drawn.
    float MeasureText(std::string const& text) const;

    float GetLineHeight() const { return m_LineHeight; }
    float GetDescender() const { return m_Descender; }
    float GetAscender() const { return m_Ascender; }
    std::uint32_t GetTextureName() const { return m_TextureName; }
    std::int32_t GetAtlasWidth() const { return m_AtlasWidth; }
    std::int32_t GetAtlasHeight() const { return m_AtlasHeight; }

private:
    bool HasGlyph(int code) const { return m_Glyphs.count(code) != 0; }
    void Upload(GlyphAtlas const& atlas);

    std::string m_Path;
    std::uint32_t m_TextureName = 0;
    GlyphAtlas::GlyphMap m_Glyphs;
    GlyphAtlas::KerningMap m_Kerning;
    float m_LineHeight = 0.0f;
    float m_Descender = 0.0f;
    float m_Ascender = 0.0f;
    std::int32_t m_AtlasWidth = 0;
    std::int32_t m_AtlasHeight = 0;
};

} // namespace ZEngine
