#pragma once

#include "engine/renderer/Label.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZRenderer {
class Renderer;
}

namespace ZEngine {

class Font;

// A word-wrapped paragraph: breaks its text at spaces and newlines into lines
// that fit the wrap width and draws one label per line, first line on top.
// Measures are in design units, as for the label.
class TextBlock {
public:
    using Colour = Label::Colour;

    // Starts with one empty line.
    TextBlock(std::shared_ptr<Font> const& font, float scale);

    // Throws ZUtil::NotSupportedException "Invalid whitespace character." for
    // a character that is neither graphic, a space nor a newline (a byte
    // that is no UTF-8 among them); the block then
    // keeps the new text and the lines laid out before the fault.
    void SetText(std::string const& text);
    void SetWidth(float width);
    // 0 left, 0.5 centred, 1 right, or any factor between.
    void SetAlignment(float alignment);
    // The bottom-left corner of the block.
    void SetPosition(float x, float y);
    void SetColour(Colour const& colour);

    // The wrap width and the height of the lines in use.
    b2Vec2 GetSize() const { return b2Vec2(m_Width, m_Height); }
    std::uint32_t GetLineCount() const { return m_LineCount; }
    Label const& GetLine(std::uint32_t index) const { return *m_Lines[index]; }

    void Draw(ZRenderer::Renderer& renderer) const;

private:
    void Layout();
    void EmitLine(std::string const& line);
    void PositionLines();
    float LineSpacing() const;

    std::shared_ptr<Font> m_Font;
    float m_Scale;
    float m_GlyphScale;
    std::string m_Text;
    std::uint32_t m_LineCount = 0;
    // Reused between layouts and never shrunk; labels past the line count
    // are not drawn.
    std::vector<std::shared_ptr<Label>> m_Lines;
    b2Vec2 m_Position{0.0f, 0.0f};
    float m_Width = 0.0f;
    float m_Height = 0.0f;
    Colour m_Colour{255, 255, 255, 255};
    float m_Alignment = 0.0f;
};

} // namespace ZEngine
