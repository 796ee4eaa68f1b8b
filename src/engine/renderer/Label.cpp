/*
 * Turns a string with inline colour codes into textured quads and draws them. Layout does the
 * measuring and fills the vertex list relative to the label's bottom-left corner; it runs at
 * construction and whenever the text or colour really changes. Draw reuses those vertices and
 * applies position and anchor as a translation, so moving a label needs no new layout.
 */
#include "engine/renderer/Label.h"

#include "engine/renderer/Font.h"
#include "engine/renderer/InlineCode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace ZEngine {

// The font must not be null, as it is read at once. A scale of 0 gives a glyph scale of 0, which
// shrinks every measure to nothing instead of dividing by zero.
Label::Label(std::shared_ptr<Font> const& font, float scale)
    : m_Font(font), m_Scale(scale), m_GlyphScale(scale != 0.0f ? 1.0f / scale : 0.0f)
{
    // The height depends on the font alone, so it is set once here and Layout changes only the
    // width.
    m_Size.y = (m_Font->GetAscender() - m_Font->GetDescender()) * m_GlyphScale;
    Layout();
}

void Label::SetText(std::string const& text)
{
    if (text != m_Text) {
        m_Text = text;
        Layout();
    }
}

void Label::SetColour(Colour const& colour)
{
    // The colour is baked into the vertices.
    if (colour != m_Colour) {
        m_Colour = colour;
        Layout();
    }
}

void Label::Layout()
{
    float const s = m_GlyphScale;
    // The label box spans from the descender up: the baseline lies -base
    // above its bottom edge.
    float const base = s * m_Font->GetDescender();
    m_Vertices.clear();
    // Upper bound: a character takes at least one byte and yields at most one quad of four
    // vertices.
    m_Vertices.reserve(4 * m_Text.size());
    m_GlyphCount = 0;
    m_Size.x = 0.0f;
    float pen = 0.0f;
    int previous = 0; // 0: none yet, which also gets no kerning
    Colour colour = m_Colour;
    for (std::size_t position = 0; position < m_Text.size();) {
        InlineCode const code = InlineCode::Read(m_Text, position);
        position += code.length;
        if (code.kind == InlineCode::Kind::RestoreColour) {
            colour = Colour(m_Colour.r, m_Colour.g, m_Colour.b, 255);
            continue;
        }
        if (code.kind == InlineCode::Kind::Colour) {
            // The code carries no alpha, so the running one is kept.
            colour = Colour(code.red, code.green, code.blue, colour.a);
            continue;
        }
        int const current = code.character;
        Font::Glyph const& glyph = m_Font->GetGlyph(current);
        // Colour codes leave `previous` alone, so a pair is kerned across them; negative codes on
        // the left get no kerning.
        if (previous > 0) {
            pen += s * m_Font->GetKerning(previous, current);
        }
        if (GlyphAtlas::IsGraphic(current)) {
            AddQuad(pen + s * glyph.left, s * glyph.bottom - base, pen + s * glyph.right, s * glyph.top - base,
                    glyph.leftU, glyph.bottomV, glyph.rightU, glyph.topV, colour);
        }
        // Characters without a quad, such as spaces, still move the pen. With s = 0.5, advances 10
        // and 12 and kerning -2, the pen goes 5, 4, 10, and the width is 10.
        pen += s * glyph.advance;
        m_Size.x = pen;
        previous = current;
    }
}

void Label::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                    Colour const& colour)
{
    // Bottom-left, bottom-right, top-left, top-right: the renderer's quad order.
    m_Vertices.push_back({x0, y0, u0, v0, colour.r, colour.g, colour.b, colour.a});
    m_Vertices.push_back({x1, y0, u1, v0, colour.r, colour.g, colour.b, colour.a});
    m_Vertices.push_back({x0, y1, u0, v1, colour.r, colour.g, colour.b, colour.a});
    m_Vertices.push_back({x1, y1, u1, v1, colour.r, colour.g, colour.b, colour.a});
    ++m_GlyphCount;
}

void Label::Draw(ZRenderer::Renderer& renderer) const
{
    if (m_GlyphCount == 0) {
        return;
    }
    // Whole pixels keep the atlas texels one to one with the screen's.
    float const originX = std::round(m_Position.x - m_Anchor.x * m_Size.x);
    // With position 100, anchor 0.5 and height 15, 92.5 rounds to 93.
    float const originY = std::round(m_Position.y - m_Anchor.y * m_Size.y);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glTranslatef(originX, originY, 0.0f);

    ZRenderer::RenderState state(renderer);
    state.blend = true;
    state.colourArray = true;
    state.vertexArray = true;
    state.texture2D[0] = true;
    state.textureCoordArray[0] = true;
    renderer.SetRenderState(state);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColor4ub(255, 255, 255, 255);

    glBindTexture(GL_TEXTURE_2D, m_Font->GetTextureName());
    // 16-bit indices reach only so many quads per call: a longer label is
    // drawn in batches.
    std::uint32_t constexpr batch = ZRenderer::Renderer::MaxQuadsPerDraw;
    for (std::uint32_t drawn = 0; drawn < m_GlyphCount; drawn += batch) {
        // Each quad owns four vertices, so the pointers restart at the batch's first one; the loop
        // condition keeps the remaining count above zero.
        auto const* first = reinterpret_cast<std::uint8_t const*>(m_Vertices.data() + 4 * std::size_t{drawn});
        glVertexPointer(2, GL_FLOAT, sizeof(Vertex), first + offsetof(Vertex, x));
        glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), first + offsetof(Vertex, u));
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), first + offsetof(Vertex, red));
        renderer.DrawQuads(static_cast<int>(std::min(batch, m_GlyphCount - drawn)));
    }
    glPopMatrix();
}

} // namespace ZEngine
