/*
 * Draws labels into a framebuffer and compares it with a picture built another way: each expected
 * glyph is stamped from an atlas the fixture makes itself, with the face, size and character set
 * of the font. The fixture sets up a pixel projection and clears the buffer to zero, so a test's
 * first drawing needs no clear. The mono face has one advance in whole pixels, which turns pen
 * positions into integer sums.
 */
#include "engine/renderer/Font.h"
#include "engine/renderer/GlyphAtlas.h"
#include "engine/renderer/Label.h"

#include "TextTestFixture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using ZEngine::Font;
using ZEngine::GlyphAtlas;
using ZEngine::Label;
using Colour = Label::Colour;

constexpr int MonoSize = 18;

class LabelTest : public TextTests::TextTest {
protected:
    // advance and baseline are read from font, so font must stay declared before them. The
    // descender is negative; its negation is how far the baseline lies above the label's origin.
    LabelTest()
        : font(Font::Get("VeraMono.ttf", MonoSize, Font::DefaultCharacterSet)),
          atlas(std::string(TextTests::VeraFolder) + "/VeraMono.ttf", MonoSize, Font::DefaultCharacterSet,
                TextTests::MaxTextureSize()),
          advance(static_cast<int>(font->GetGlyph('A').advance)),
          baseline(static_cast<int>(-font->GetDescender()))
    {
        UsePixelProjection();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The rightmost framebuffer column with any ink, or -1.
    int RightmostInk()
    {
        auto const pixels = Context().ReadPixels();
        int rightmost = -1;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            if (pixels[i] != 0) {
                rightmost = std::max(rightmost, static_cast<int>(i / 4) % Width);
            }
        }
        return rightmost;
    }

    // The image takes a glyph's left and top edges: the pen plus the glyph's left, and the origin
    // plus the baseline plus its top, with y going up.
    void Stamp(TextTests::ExpectedImage& image, char code, int penX, int originY, std::array<int, 3> colour)
    {
        auto const& glyph = font->GetGlyph(code);
        image.Stamp(atlas, code, penX + static_cast<int>(glyph.left), originY + baseline + static_cast<int>(glyph.top),
                    colour);
    }

    std::shared_ptr<Font> font;
    GlyphAtlas atlas;
    int advance;
    int baseline;
};

TEST_F(LabelTest, DrawsEachGlyphFromTheAtlasWhereTheLayoutPutsItInItsColour)
{
    ASSERT_EQ(font->GetGlyph('A').advance, static_cast<float>(advance)); // whole pixels in a mono face
    Label label(font, 1.0f);
    label.SetColour(Colour(0, 255, 255, 255));
    // Red from the code, back to the label's own colour at the double bar;
    // the trailing code colours nothing.
    label.SetText("|ff0000|Hj||k|00ff00|");
    label.SetPosition(2.4f, 20.0f);
    label.Draw(GetRenderer());

    TextTests::ExpectedImage expected(Width, Height);
    Stamp(expected, 'H', 2, 20, {255, 0, 0});
    Stamp(expected, 'j', 2 + advance, 20, {255, 0, 0});
    Stamp(expected, 'k', 2 + 2 * advance, 20, {0, 255, 255});
    expected.ExpectMatches(Context().ReadPixels());
}

TEST_F(LabelTest, DoubleBarRestoresTheLabelsColourWithFullAlpha)
{
    Label label(font, 1.0f);
    label.SetColour(Colour(255, 255, 255, 0)); // invisible until the double bar
    // A colour code replaces red, green and blue but keeps the label's alpha, so the first H is
    // drawn with alpha 0. It still moves the pen, which puts the visible H at 4 + advance.
    label.SetText("|0000ff|H||H");
    label.SetPosition(4.0f, 10.0f);
    label.Draw(GetRenderer());

    TextTests::ExpectedImage expected(Width, Height);
    Stamp(expected, 'H', 4 + advance, 10, {255, 255, 255});
    expected.ExpectMatches(Context().ReadPixels());
}

TEST_F(LabelTest, WidthIsThePenAdvanceOfTheCharactersDrawnAndBarsOpeningNoCodeAreCharacters)
{
    struct Case {
        char const* text;
        int characters;
    };
    // A bar opens a colour code only when another bar stands seven places on; what lies between
    // need not be hexadecimal, as |fg00zz| shows. In ||| the first two make the double bar and the
    // third is a character, while |1234567 has no closing bar and counts all 8.
    Case const cases[] = {
        {"", 0},        {"   ", 3},          {"A", 1},     {"|ff0000|A", 1}, {"A|ff0000|", 1},
        {"||A", 1},     {"|fg00zz|A", 1},    {"|ab|", 4},  {"|", 1},         {"A|", 2},
        {"|||", 1},     {"|1234567", 8},     {"\xE9", 1},
    };
    for (auto const& c : cases) {
        Label label(font, 1.0f);
        label.SetText(c.text);
        EXPECT_EQ(label.GetSize().x, static_cast<float>(c.characters * advance)) << c.text;
    }
    // The second argument divides the size: two advances over 2 leave one.
    Label label(font, 2.0f);
    label.SetText("AB");
    EXPECT_EQ(label.GetSize().x, static_cast<float>(advance));
    EXPECT_EQ(label.GetSize().y, (font->GetAscender() - font->GetDescender()) / 2.0f);
}

TEST_F(LabelTest, LabelsWithoutGlyphQuadsDrawNothing)
{
    for (char const* text : {"", "   ", "\xE9\xE9"}) {
        Label label(font, 1.0f);
        label.SetText(text);
        label.SetPosition(10.0f, 10.0f);
        label.Draw(GetRenderer());
        EXPECT_EQ(RightmostInk(), -1) << text;
    }
}

// Text is UTF-8: with a set that holds Latin-1, "Ö" draws its own glyph; a
// character the set lacks (Cyrillic) draws as '?', as an ASCII one does; a
// byte that is no UTF-8 takes a place and draws nothing.
TEST_F(LabelTest, DrawsCharactersBeyondAsciiFromUtf8AndAQuestionMarkForThoseTheSetLacks)
{
    auto const latin1 = Font::Get("VeraMono.ttf", MonoSize, Font::Latin1CharacterSet());
    GlyphAtlas const latin1Atlas(std::string(TextTests::VeraFolder) + "/VeraMono.ttf", MonoSize,
                                 Font::Latin1CharacterSet(), TextTests::MaxTextureSize());
    Label label(latin1, 1.0f);
    // E9 would open a three-byte sequence, but the C3 that begins the next character cannot
    // continue it, so E9 stands alone and the character after it is still decoded.
    label.SetText("\u00D6\u042F\xE9\u00DF");
    label.SetPosition(2.0f, 20.0f);
    label.Draw(GetRenderer());
    EXPECT_EQ(label.GetSize().x, static_cast<float>(4 * advance));

    TextTests::ExpectedImage expected(Width, Height);
    int pen = 2;
    // 0 stands for the stray byte, which only moves the pen. int{'?'} gives the list a single
    // type.
    for (int const code : {0xD6, int{'?'}, 0, 0xDF}) {
        if (code != 0) {
            auto const& glyph = latin1->GetGlyph(code);
            expected.Stamp(latin1Atlas, code, pen + static_cast<int>(glyph.left),
                           20 + baseline + static_cast<int>(glyph.top), {255, 255, 255});
        }
        pen += advance;
    }
    expected.ExpectMatches(Context().ReadPixels());
}

TEST_F(LabelTest, LabelOfMoreGlyphsThanOneDrawCallTakesIsDrawnWhole)
{
    // One quad past what 16-bit indices reach in one call, ending in a glyph
    // drawn from the second batch.
    std::string text(std::size_t(ZRenderer::Renderer::MaxQuadsPerDraw), 'H');
    text += "j";
    Label label(font, 1.0f);
    label.SetText(text);
    // Anchored at its right end, the label shows its last glyphs, among them the one from the
    // second batch, and the rest runs off the left.
    label.SetAnchor(1.0f, 0.0f);
    label.SetPosition(static_cast<float>(Width), 10.0f);
    GLint depthBefore = 0;
    // The depth must be the same after Draw, or matrices would pile up from label to label.
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthBefore);
    ASSERT_NO_THROW(label.Draw(GetRenderer()));
    GLint depthAfter = 0;
    glGetIntegerv(GL_MODELVIEW_STACK_DEPTH, &depthAfter);
    EXPECT_EQ(depthAfter, depthBefore);

    TextTests::ExpectedImage expected(Width, Height);
    int const last = static_cast<int>(text.size()) - 1;
    int const origin = Width - static_cast<int>(label.GetSize().x);
    // Only glyphs that can reach the screen are stamped: the Width / advance that fit whole and
    // two more, which covers one cut by the left edge.
    for (int i = last - Width / advance - 1; i <= last; ++i) {
        Stamp(expected, text[std::size_t(i)], origin + i * advance, 10, {255, 255, 255});
    }
    expected.ExpectMatches(Context().ReadPixels());
}

TEST_F(LabelTest, OriginIsPositionLessAnchorTimesSizeRoundedHalfAwayFromZero)
{
    Label label(font, 1.0f);
    label.SetText("HHH");
    // Clears first, since the same label is drawn again and old ink would hide a move to the left.
    auto const drawnAt = [&](float x, float anchorX) {
        glClear(GL_COLOR_BUFFER_BIT);
        label.SetPosition(x, 10.0f);
        label.SetAnchor(anchorX, 0.0f);
        label.Draw(GetRenderer());
        return RightmostInk();
    };
    int const atZero = drawnAt(0.0f, 0.0f);
    ASSERT_GE(atZero, 0);
    // Halves go away from zero, 10.5 to 11 and -10.5 to -11. Anchor 1 takes off the whole width,
    // so width + 3 lands at 3.
    EXPECT_EQ(drawnAt(10.5f, 0.0f), atZero + 11);
    EXPECT_EQ(drawnAt(10.4f, 0.0f), atZero + 10);
    EXPECT_EQ(drawnAt(-10.5f, 0.0f), atZero - 11);
    float const width = label.GetSize().x;
    EXPECT_EQ(drawnAt(width + 3.0f, 1.0f), atZero + 3);
}

} // namespace
