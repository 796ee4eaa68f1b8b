/*
 * Lays out and paints single lines of UTF-8 text from a glyph atlas built once, in the
 * constructor. Measuring and drawing share one walk over the text, which picks each glyph and its
 * kerning, so a measured width and the drawn pen positions follow the same advances. Drawing then
 * copies each glyph's coverage from the atlas, blending the colour into the picture pixel by
 * pixel.
 */
#include "shell/alerts/AlertBoxFont.h"

#include <cmath>

namespace App {

namespace {

using ZEngine::GlyphAtlas;

// Far more than a box's characters take at its size.
constexpr int MaxAtlasSide = 4096;

int Rounded(float value) { return static_cast<int>(std::lround(value)); }

// The channel `shift` of colour `over` laid on `under` at coverage/255.
Uint32 Blended(Uint32 under, Uint32 over, unsigned coverage, int shift)
{
    auto const a = static_cast<int>((under >> shift) & 0xFF);
    auto const b = static_cast<int>((over >> shift) & 0xFF);
    // Signed, since the step from under to over may be negative: 200 towards 0 at coverage 128 is
    // 200 - 100 = 100. Coverage 0 keeps under, 255 gives over exactly.
    return static_cast<Uint32>(a + (b - a) * static_cast<int>(coverage) / 255) << shift;
}

} // namespace

// The '?' is added because ForEachGlyph falls back on it, whatever the text holds.
AlertBoxFont::AlertBoxFont(std::string const& path, int pixelSize, std::string const& characters)
    : m_Atlas(path, pixelSize, characters + "?", MaxAtlasSide)
{
}

template <typename Visit>
void AlertBoxFont::ForEachGlyph(std::string_view text, Visit&& visit) const
{
    std::int32_t previous = 0;
    for (std::size_t at = 0; at < text.size();) {
        GlyphAtlas::Character const character = GlyphAtlas::ReadCharacter(text, at);
        at += character.length;
        std::int32_t const code = m_Atlas.GetGlyphs().count(character.code) != 0 ? character.code : '?';
        // Looked up by the code drawn, so a replaced character kerns as '?'.
        auto const kerning = m_Atlas.GetKerning().find({previous, code});
        visit(m_Atlas.GetGlyphs().at(code), kerning != m_Atlas.GetKerning().end() ? kerning->second : 0.0f);
        previous = code;
    }
}

int AlertBoxFont::LineHeight() const { return static_cast<int>(std::ceil(m_Atlas.GetLineHeight())); }

int AlertBoxFont::Ascender() const { return Rounded(m_Atlas.GetAscender()); }

int AlertBoxFont::Width(std::string_view text) const
{
    float pen = 0.0f;
    ForEachGlyph(text, [&pen](GlyphAtlas::Glyph const& glyph, float kerning) { pen += kerning + glyph.advance; });
    return static_cast<int>(std::ceil(pen));
}

void AlertBoxFont::Draw(SDL_Surface& picture, int x, int baseline, std::string_view text, Uint32 colour) const
{
    // The pen stays fractional and only positions are rounded, so errors do not add up: advances
    // of 7.4 from 0 put pens at 0, 7 and 15, not 14.
    float pen = static_cast<float>(x);
    ForEachGlyph(text, [&](GlyphAtlas::Glyph const& glyph, float kerning) {
        pen += kerning;
        DrawGlyph(picture, Rounded(pen + glyph.left), baseline - Rounded(glyph.top), glyph, colour);
        pen += glyph.advance;
    });
}

void AlertBoxFont::DrawGlyph(SDL_Surface& picture, int x, int y, GlyphAtlas::Glyph const& glyph, Uint32 colour) const
{
    auto const atlasWidth = static_cast<float>(m_Atlas.GetLayout().width);
    auto const atlasHeight = static_cast<float>(m_Atlas.GetLayout().height);
    // Texture coordinates are fractions of the atlas; scaled back, they are rounded since a float
    // product may fall just below the whole texel.
    int const left = Rounded(glyph.leftU * atlasWidth);
    int const top = Rounded(glyph.topV * atlasHeight);
    int const width = Rounded(glyph.rightU * atlasWidth) - left;
    int const rows = Rounded(glyph.bottomV * atlasHeight) - top;
    auto* const pixels = static_cast<Uint32*>(picture.pixels);
    // The pitch is in bytes and may include padding, so rows are stepped by it rather than by the
    // width.
    int const stride = picture.pitch / 4;
    auto const atlasStride = static_cast<std::size_t>(m_Atlas.GetLayout().width);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < width; ++column) {
            int const px = x + column;
            int const py = y + row;
            if (px < 0 || py < 0 || px >= picture.w || py >= picture.h) {
                continue;
            }
            unsigned const coverage =
                m_Atlas.GetPixels()[static_cast<std::size_t>(top + row) * atlasStride + static_cast<std::size_t>(left + column)];
            Uint32& pixel = pixels[py * stride + px];
            pixel = 0xFF000000 | Blended(pixel, colour, coverage, 16) | Blended(pixel, colour, coverage, 8) |
                    Blended(pixel, colour, coverage, 0);
        }
    }
}

} // namespace App
