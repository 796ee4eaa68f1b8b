#include "engine/renderer/Font.h"
#include "util/Exceptions.h"

#include "TextTestFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using ZEngine::Font;

using FontTest = TextTests::TextTest;

TEST_F(FontTest, AtlasIsSizedByTheMachinesTextureLimitAndUploaded)
{
    auto const font = Font::Get("VeraBd.ttf", 18, Font::DefaultCharacterSet);
    EXPECT_EQ(font->GetAtlasWidth(), 2048); // Mesa allows 16384: one row of 113 cells
    EXPECT_EQ(font->GetAtlasHeight(), 32);
    EXPECT_NE(font->GetTextureName(), 0u);
    EXPECT_GT(font->GetAscender(), 0.0f);
    EXPECT_LT(font->GetDescender(), 0.0f);
    EXPECT_GT(font->GetLineHeight(), 0.0f);
}

TEST_F(FontTest, CacheSharesALiveFontAndBuildsANewOneAfterTheLastHolderLetGo)
{
    auto first = Font::Get("Vera.ttf", 12, Font::DefaultCharacterSet);
    EXPECT_EQ(Font::Get("Vera.ttf", 12, Font::DefaultCharacterSet), first);
    EXPECT_NE(Font::Get("Vera.ttf", 13, Font::DefaultCharacterSet), first);
    EXPECT_NE(Font::Get("Vera.ttf", 12, "abc"), first);
    EXPECT_NE(Font::Get("VeraBd.ttf", 12, Font::DefaultCharacterSet), first);

    std::weak_ptr<Font> const released = first;
    first.reset();
    EXPECT_TRUE(released.expired());
    auto const again = Font::Get("Vera.ttf", 12, Font::DefaultCharacterSet);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again->GetTextureName(), 0u);
}

TEST_F(FontTest, CodesOutsideTheSetReadAsTheQuestionMark)
{
    auto const font = Font::Get("Vera.ttf", 18, "AV");
    EXPECT_EQ(&font->GetGlyph('~'), &font->GetGlyph('?'));
    EXPECT_EQ(&font->GetGlyph(-23), &font->GetGlyph('?'));
    EXPECT_NE(&font->GetGlyph('A'), &font->GetGlyph('?'));
    EXPECT_EQ(font->GetKerning('~', 'A'), font->GetKerning('?', 'A'));
    EXPECT_LT(font->GetKerning('A', 'V'), 0.0f);
}

TEST_F(FontTest, MeasuresTheInkOfTheTextAsTheLabelDrawsIt)
{
    auto const font = Font::Get("Vera.ttf", 18, Font::DefaultCharacterSet);
    auto const& a = font->GetGlyph('A');
    auto const& v = font->GetGlyph('V');
    float const av = -a.left + a.advance + font->GetKerning('A', 'V') + v.right;
    EXPECT_FLOAT_EQ(font->MeasureText("AV"), av);
    EXPECT_EQ(font->MeasureText(""), 0.0f);
    EXPECT_EQ(font->MeasureText("A"), a.right - a.left);

    // Colour codes and the double bar are skipped, and kerning runs across
    // them; a bar that opens no code is drawn by the label, so it is measured.
    EXPECT_FLOAT_EQ(font->MeasureText("|ff0000|A"), font->MeasureText("A"));
    EXPECT_FLOAT_EQ(font->MeasureText("A|00ff00|V"), av);
    EXPECT_FLOAT_EQ(font->MeasureText("A||V"), av);
    EXPECT_GT(font->MeasureText("A|"), font->MeasureText("A"));
    EXPECT_GT(font->MeasureText("x|ab|y"), font->MeasureText("xy"));
}

// A character beyond ASCII is measured as one glyph, as the label draws it.
TEST_F(FontTest, MeasuresACharacterBeyondAsciiAsOneGlyph)
{
    auto const font = Font::Get("Vera.ttf", 18, Font::Latin1CharacterSet());
    auto const& o = font->GetGlyph(0xD6);
    EXPECT_NE(&o, &font->GetGlyph('?'));
    EXPECT_FLOAT_EQ(font->MeasureText("\u00D6"), o.right - o.left);
    EXPECT_FLOAT_EQ(font->MeasureText("A\u00D6"), -font->GetGlyph('A').left + font->GetGlyph('A').advance +
                                                        font->GetKerning('A', 0xD6) + o.right);
}

// Text stays on the default set while it is ASCII; beyond it, Latin-1's.
TEST(FontCharacterSets, TextBeyondAsciiTakesTheLatin1Set)
{
    EXPECT_EQ(&Font::CharacterSetFor("Page Down"), &Font::DefaultCharacterSet);
    EXPECT_EQ(&Font::CharacterSetFor(""), &Font::DefaultCharacterSet);
    EXPECT_EQ(&Font::CharacterSetFor("\u00D6"), &Font::Latin1CharacterSet());
    std::string const& latin1 = Font::Latin1CharacterSet();
    EXPECT_EQ(latin1.rfind(Font::DefaultCharacterSet, 0), 0u);
    EXPECT_NE(latin1.find("\u00A1"), std::string::npos);
    EXPECT_NE(latin1.find("\u00DF\u00E0"), std::string::npos);
    EXPECT_NE(latin1.find("\u00FF"), std::string::npos);
    EXPECT_EQ(latin1.find("\u00AD"), std::string::npos) << "the soft hyphen draws nothing";
}

// A font that cannot be read is the font's fault, not that of the level whose
// text needs it: the error names the font's file and says why.
TEST_F(FontTest, AMissingOrForeignFontFileThrowsNamingTheFileAndWhy)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("notes.ttf")) << "a text, not a font\n";
    // From the resource folder (the Vera fonts' folder, five deep) to the text.
    std::string const text = "../../../../.." + dir.File("notes.ttf");
    struct Case {
        std::string name;
        char const* reason;
    };
    Case const cases[] = {
        {"NoSuchFont.ttf", "the file is missing"},
        {text, "it is not a TrueType font"},
    };
    for (Case const& c : cases) {
        try {
            Font::Get(c.name, 18, Font::DefaultCharacterSet);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (ZUtil::NeededFileUnreadableException const& e) {
            EXPECT_EQ(std::string(e.what()), "Font \"" + std::string(TextTests::VeraFolder) + "/" + c.name +
                                                 "\" could not be loaded: " + c.reason);
        }
    }
    // The failure leaves no cache entry behind: the next request tries again.
    EXPECT_THROW(Font::Get("NoSuchFont.ttf", 18, Font::DefaultCharacterSet), ZUtil::InvalidDataException);
}

TEST_F(FontTest, TooLargeAPixelSizeIsRefused)
{
    try {
        Font::Get("Vera.ttf", 20000, "a");
        ADD_FAILURE() << "no exception";
    } catch (ZUtil::ArgumentException const& e) {
        EXPECT_STREQ(e.what(), "Too many characters.");
    }
}

TEST(FontWithoutGL, FontIsRefusedWhenNoTextureNameCanBeMade)
{
    // With no current GL context no texture name is made. The name is taken
    // from the root, as no engine is there to give a resource path.
    ASSERT_EQ(ZEngine::Engine::GetInstance(), nullptr);
    std::string const name = std::string(TextTests::VeraFolder + 1) + "/Vera.ttf";
    try {
        Font::Get(name, 18, "abc");
        ADD_FAILURE() << "no exception";
    } catch (ZUtil::OpenGLESException const& e) {
        EXPECT_STREQ(e.what(), "OpenGLESException");
    }
}

} // namespace
