/*
 * Tests how a text block breaks text into lines, places them and draws them. Each case gives a
 * block its text, usually with a width, then checks the lines, their positions or the
 * framebuffer's pixels. Where a break must fall at an exact place, the width comes from the font's
 * own measure of a sample text. The shared fixture supplies the GL context and the engine that the
 * fonts load through.
 */
#include "engine/renderer/Font.h"
#include "engine/renderer/GlyphAtlas.h"
#include "engine/renderer/TextBlock.h"
#include "util/Exceptions.h"

#include "TextTestFixture.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ZEngine::Font;
using ZEngine::TextBlock;

using TextBlockTest = TextTests::TextTest;

std::vector<std::string> Lines(TextBlock const& block)
{
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < block.GetLineCount(); ++i) {
        lines.push_back(block.GetLine(i).GetText());
    }
    return lines;
}

struct WrapCase {
    char const* text;
    char const* widthOf; // the wrap width is this text's measure plus the nudge
    float nudge;
    // Top line first; an empty string is a line that exists but holds no text.
    std::vector<std::string> lines;
};

TEST_F(TextBlockTest, WrapsWordsIntoLinesThatFitTheWidth)
{
    // Rasterised at twice the design size: every measure is halved.
    auto const font = Font::Get("Vera.ttf", 36, Font::DefaultCharacterSet);
    // Wider than any text it is paired with, so only newlines break those cases.
    char const* const wide = "wwwwwwwwwwwwwwwwwwwwwwww";
    WrapCase const cases[] = {
        {"", "", 0.0f, {""}},
        {"one two", "one two", 0.0f, {"one two"}},
        {"one two", "one two", -0.5f, {"one", "two"}},
        {"one  two three", "one  two", 0.1f, {"one  two", "three"}},
        {"one   two", "one", 1.0f, {"one", "two"}},            // spaces at a wrap point are dropped
        {"abcdefgh ij", "abc", 0.0f, {"", "abcdefgh", "ij"}},  // an overlong first word
        {"a b", "", 0.0f, {"", "a", "b"}},                     // no width: a word per line
        {"word  \nnext", wide, 0.0f, {"word", "  next"}},      // spaces carry over the newline
        {"  lead", wide, 0.0f, {"  lead"}},
        {"a\n\nb", wide, 0.0f, {"a", "", "b"}},
        {"a\n", wide, 0.0f, {"a", ""}},
        {"a  ", wide, 0.0f, {"a"}},
        {"|ff0000|ab cd", "ab cd", 0.0f, {"|ff0000|ab cd"}},   // colour codes take no room
        {"xx|ab|yy zz", "xx|ab|yy", 0.0f, {"xx|ab|yy", "zz"}}, // a bar run that is drawn takes room
    };
    for (auto const& c : cases) {
        TextBlock block(font, 2.0f);
        // For "one two" a nudge of 0 is an exact fit and keeps one line, while half a unit less
        // pushes "two" onto the next.
        float const width = font->MeasureText(c.widthOf) / 2.0f + c.nudge;
        block.SetWidth(width);
        block.SetText(c.text);
        EXPECT_EQ(Lines(block), c.lines) << '"' << c.text << "\" in " << width;
        // Empty lines count towards the height, so even the empty text is one line high.
        EXPECT_FLOAT_EQ(block.GetSize().y, static_cast<float>(c.lines.size()) * font->GetLineHeight() / 2.0f);
        // The block reports the width it was given, not that of its longest line.
        EXPECT_EQ(block.GetSize().x, width);
    }
}

TEST_F(TextBlockTest, RefusesWhitespaceOtherThanSpaceAndNewlineKeepingTheLinesBeforeIt)
{
    auto const font = Font::Get("Vera.ttf", 18, Font::DefaultCharacterSet);
    // Besides tab and carriage return: a control character, a lone 0xE9 byte that is not complete
    // UTF-8, and the delete character.
    for (char const* text : {"a\tb", "a\rb", "a\x01", "caf\xE9", "\x7F"}) {
        TextBlock block(font, 1.0f);
        try {
            block.SetText(text);
            ADD_FAILURE() << "no exception for " << text;
        } catch (ZUtil::NotSupportedException const& e) {
            EXPECT_STREQ(e.what(), "Invalid whitespace character.");
        }
    }
    TextBlock block(font, 1.0f);
    block.SetWidth(1000.0f);
    EXPECT_THROW(block.SetText("one\ntwo\tthree"), ZUtil::NotSupportedException);
    // The newline had already finished "one" when the tab was met; "two" was not yet a line and
    // does not appear.
    EXPECT_EQ(Lines(block), std::vector<std::string>{"one"});
}

// A word beyond ASCII stays whole, and wraps as one word.
TEST_F(TextBlockTest, WrapsWordsOfCharactersBeyondAsciiWhole)
{
    auto const font = Font::Get("Vera.ttf", 18, Font::Latin1CharacterSet());
    TextBlock block(font, 1.0f);
    // Exactly the first two words fit, so the third must start a new line.
    block.SetWidth(font->MeasureText("caf\u00E9 \u00FCber"));
    block.SetText("caf\u00E9 \u00FCber gr\u00FC\u00DFe");
    EXPECT_EQ(Lines(block), (std::vector<std::string>{"caf\u00E9 \u00FCber", "gr\u00FC\u00DFe"}));
}

TEST_F(TextBlockTest, AlignmentPlacesEachLineWithinTheWidthFirstLineOnTop)
{
    auto const font = Font::Get("Vera.ttf", 18, Font::DefaultCharacterSet);
    TextBlock block(font, 1.0f);
    // The 4 extra units leave slack even beside "ccc", so each alignment gives that line a
    // different x.
    float const width = font->MeasureText("ccc") + 4.0f;
    block.SetWidth(width);
    block.SetText("a bb ccc");
    block.SetPosition(5.0f, 7.0f);
    ASSERT_EQ(block.GetLineCount(), 3u);
    float const spacing = font->GetLineHeight();
    for (float alignment : {1.0f, 0.5f, 0.0f}) {
        block.SetAlignment(alignment);
        for (std::uint32_t i = 0; i < 3; ++i) {
            auto const& line = block.GetLine(i);
            float const slack = width - line.GetSize().x;
            // Alignment is the share of the slack left of the line: with a slack of 10, 0.5 gives
            // x = 5 + 5 = 10.
            EXPECT_FLOAT_EQ(line.GetPosition().x, 5.0f + alignment * slack) << "line " << i;
            EXPECT_FLOAT_EQ(line.GetPosition().y, 7.0f + static_cast<float>(2 - i) * spacing) << "line " << i;
        }
    }
    block.SetAlignment(1.0f);
    EXPECT_FLOAT_EQ(block.GetLine(2).GetPosition().x + block.GetLine(2).GetSize().x, 5.0f + width);
}

TEST_F(TextBlockTest, DrawsTheLinesInUseInTheBlocksColour)
{
    auto const font = Font::Get("VeraMono.ttf", 18, Font::DefaultCharacterSet);
    ZEngine::GlyphAtlas const atlas(std::string(TextTests::VeraFolder) + "/VeraMono.ttf", 18,
                                    Font::DefaultCharacterSet, TextTests::MaxTextureSize());
    // The font is monospaced, so a character's column is its index times this one advance.
    int const advance = static_cast<int>(font->GetGlyph('a').advance);
    int const spacing = static_cast<int>(font->GetLineHeight());
    int const baseline = static_cast<int>(-font->GetDescender());
    // The stamps land on whole pixels, so a fractional line height would shift the upper line off
    // them.
    ASSERT_EQ(static_cast<float>(spacing), font->GetLineHeight());

    TextBlock block(font, 1.0f);
    block.SetWidth(font->MeasureText("ab"));
    // Makes more lines than the next text needs, so labels are already left over in the first
    // picture.
    block.SetText("one two three");
    block.SetText("ab cd");
    block.SetPosition(2.0f, 2.0f);
    block.SetColour(TextBlock::Colour(255, 0, 0, 255));
    UsePixelProjection();
    auto const drawn = [&] {
        // Without clearing, the second picture would still show the two lines of the first.
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        block.Draw(GetRenderer());
        return Context().ReadPixels();
    };
    // Stamps one line of text whose lower edge is at originY; the 2 is the block's own x.
    auto const stamp = [&](TextTests::ExpectedImage& image, char const* text, int originY) {
        for (int i = 0; text[i] != '\0'; ++i) {
            auto const& glyph = font->GetGlyph(text[i]);
            image.Stamp(atlas, text[i], 2 + i * advance + static_cast<int>(glyph.left),
                        originY + baseline + static_cast<int>(glyph.top), {255, 0, 0});
        }
    };

    TextTests::ExpectedImage twoLines(Width, Height);
    stamp(twoLines, "ab", 2 + spacing);
    stamp(twoLines, "cd", 2);
    twoLines.ExpectMatches(drawn());

    // Fewer lines: the pooled labels past the line count are not drawn.
    block.SetText("xy");
    TextTests::ExpectedImage oneLine(Width, Height);
    stamp(oneLine, "xy", 2);
    oneLine.ExpectMatches(drawn());
}

} // namespace
