#pragma once

#include "util/Colour.h"

#include <box2d/box2d.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZRenderer {
class Renderer;
}

namespace ZEngine {

class Font;

// One line of text drawn from a font's glyph atlas as one batch of quads.
// Inline colour codes "|RRGGBB|" change the colour of what follows and "||"
// returns to the label's own colour. Measures are in design units: the font
// is rasterised at the design size times `scale`, and the label divides
// every atlas measure by it.
class Label {
public:
    using Colour = ZUtil::Colour<std::uint8_t>;

    Label(std::shared_ptr<Font> const& font, float scale);

    void SetText(std::string const& text);
    // Fractions of the size: (0, 0) the bottom-left corner, (1, 1) the top-right.
    void SetAnchor(float x, float y) { m_Anchor = b2Vec2(x, y); }
    // Where the anchor point is drawn.
    void SetPosition(float x, float y) { m_Position = b2Vec2(x, y); }
    void SetColour(Colour const& colour);

    std::string const& GetText() const { return m_Text; }
    b2Vec2 GetPosition() const { return m_Position; }
    // Width: the pen advance after the last character; height: from the
    // font's descender to its ascender.
    b2Vec2 GetSize() const { return m_Size; }

    void Draw(ZRenderer::Renderer& renderer) const;

private:
    struct Vertex {
        float x;
        float y;
        float u;
        float v;
        std::uint8_t red;
        std::uint8_t green;
        std::uint8_t blue;
        std::uint8_t alpha;
    };
    static_assert(sizeof(Vertex) == 20, "glyph vertices are interleaved in 20 bytes");

    void Layout();
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Colour const& colour);

    std::shared_ptr<Font> m_Font;
    float m_Scale;
    float m_GlyphScale;
    std::string m_Text;
    std::uint32_t m_GlyphCount = 0;
    b2Vec2 m_Position{0.0f, 0.0f};
    b2Vec2 m_Anchor{0.0f, 0.0f};
    b2Vec2 m_Size{0.0f, 0.0f};
    Colour m_Colour{255, 255, 255, 255};
    std::vector<Vertex> m_Vertices;
};

} // namespace ZEngine
