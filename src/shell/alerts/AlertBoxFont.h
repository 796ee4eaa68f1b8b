#pragma once

#include "engine/renderer/GlyphAtlas.h"

#include <SDL.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace App {

// The text of a box the box program draws itself: one TrueType face at one
// pixel size, rasterised by FreeType for the characters the box holds, and
// drawn on a 32-bit ARGB picture. UTF-8 text; a character the face has no
// glyph for is drawn as '?'.
class AlertBoxFont {
public:
    // Throws what GlyphAtlas throws for a face it cannot read.
    AlertBoxFont(std::string const& path, int pixelSize, std::string const& characters);

    int LineHeight() const;
    int Ascender() const;
    // The pen's advance over the text, in pixels, rounded up.
    int Width(std::string_view text) const;
    // The text on the picture, its pen starting at x on the baseline;
    // clipped to the picture.
    void Draw(SDL_Surface& picture, int x, int baseline, std::string_view text, Uint32 colour) const;

private:
    // Calls visit(glyph, kerning before it) for each character of the text.
    template <typename Visit>
    void ForEachGlyph(std::string_view text, Visit&& visit) const;
    void DrawGlyph(SDL_Surface& picture, int x, int y, ZEngine::GlyphAtlas::Glyph const& glyph, Uint32 colour) const;

    ZEngine::GlyphAtlas m_Atlas;
};

} // namespace App
