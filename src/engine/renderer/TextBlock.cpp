/*
 * Breaks a text into lines that fit a width and keeps one label per line. Layout cuts the text
 * into words, hands finished lines to EmitLine and ends with PositionLines, which places and
 * colours the labels. A change of text or width needs the whole layout again, while alignment and
 * position only move the lines already made.
 */
#include "engine/renderer/TextBlock.h"

#include "engine/renderer/Font.h"
#include "util/Exceptions.h"

namespace ZEngine {

// The glyph scale turns font measures into design units: a scale of 2 gives 0.5. A scale of 0
// gives 0 rather than a division by zero.
TextBlock::TextBlock(std::shared_ptr<Font> const& font, float scale)
    : m_Font(font), m_Scale(scale), m_GlyphScale(scale != 0.0f ? 1.0f / scale : 0.0f)
{
    Layout();
}

void TextBlock::SetText(std::string const& text)
{
    if (text != m_Text) {
        m_Text = text;
        Layout();
    }
}

void TextBlock::SetWidth(float width)
{
    if (width != m_Width) {
        m_Width = width;
        Layout();
    }
}

void TextBlock::SetAlignment(float alignment)
{
    if (alignment != m_Alignment) {
        m_Alignment = alignment;
        PositionLines();
    }
}

void TextBlock::SetPosition(float x, float y)
{
    if (x != m_Position.x || y != m_Position.y) {
        m_Position = b2Vec2(x, y);
        PositionLines();
    }
}

void TextBlock::SetColour(Colour const& colour)
{
    m_Colour = colour;
    // Labels past the line count are left alone; they get the stored colour from PositionLines
    // once a layout uses them again.
    for (std::uint32_t i = 0; i < m_LineCount; ++i) {
        m_Lines[i]->SetColour(colour);
    }
}

void TextBlock::Layout()
{
    m_LineCount = 0;
    std::string line;
    std::string pendingSpaces;
    std::string word;
    // Runs one step past the last byte, so that the end of the text closes the last word and line
    // as a separator would. Empty text therefore still gives one line, and "a\n" gives two.
    for (std::size_t position = 0; position <= m_Text.size();) {
        bool const atEnd = position == m_Text.size();
        GlyphAtlas::Character const character = atEnd ? GlyphAtlas::Character{} : GlyphAtlas::ReadCharacter(m_Text, position);
        std::int32_t const code = character.code;
        if (!atEnd && GlyphAtlas::IsGraphic(code)) {
            word.append(m_Text, position, character.length);
            position += character.length;
            continue;
        }
        ++position;
        if (!atEnd && code != ' ' && code != '\n') {
            throw ZUtil::NotSupportedException("Invalid whitespace character.");
        }
        if (!word.empty()) {
            std::string const candidate = line + pendingSpaces + word;
            // The candidate is measured whole, with its inner spaces, and a line exactly as wide
            // as the block still fits. A word is never split, so one wider than the block
            // overhangs.
            if (m_Font->MeasureText(candidate) * m_GlyphScale > m_Width) {
                // Spaces at a wrap point are dropped.
                EmitLine(line);
                line = word;
            } else {
                line = candidate;
            }
            pendingSpaces.clear();
            word.clear();
        }
        if (atEnd || code == '\n') {
            EmitLine(line);
            line.clear();
        } else {
            pendingSpaces += ' ';
        }
    }
    PositionLines();
}

void TextBlock::EmitLine(std::string const& line)
{
    // Makes a label only when all existing ones are in use; otherwise the next one is given the
    // new text.
    if (m_Lines.size() == m_LineCount) {
        m_Lines.push_back(std::make_shared<Label>(m_Font, m_Scale));
    }
    m_Lines[m_LineCount]->SetText(line);
    ++m_LineCount;
}

float TextBlock::LineSpacing() const
{
    return m_GlyphScale * m_Font->GetLineHeight();
}

void TextBlock::PositionLines()
{
    m_Height = static_cast<float>(m_LineCount) * LineSpacing();
    for (std::uint32_t i = 0; i < m_LineCount; ++i) {
        Label& label = *m_Lines[i];
        float const x = m_Position.x + m_Alignment * (m_Width - label.GetSize().x);
        // The y axis points up, so the first line gets the largest offset: three lines spaced 20
        // apart in a block at y 100 lie at 140, 120 and 100. Likewise, a 120 wide label centred in
        // a width of 200 starts 40 in.
        float const y = m_Position.y + static_cast<float>(m_LineCount - 1 - i) * LineSpacing();
        label.SetPosition(x, y);
        label.SetColour(m_Colour);
    }
}

void TextBlock::Draw(ZRenderer::Renderer& renderer) const
{
    for (std::uint32_t i = 0; i < m_LineCount; ++i) {
        m_Lines[i]->Draw(renderer);
    }
}

} // namespace ZEngine
