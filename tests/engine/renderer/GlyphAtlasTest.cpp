/*
 * Checks how a font file and a character set become one texture of equal cells. The layout
 * arithmetic is tested first, on plain numbers; then atlases built from the Vera faces have their
 * glyph records, kerning and pixels compared with that arithmetic and with each other. The last
 * tests give damaged files, things that are not regular files and arguments out of range, and
 * compare the words each refusal carries. The Vera fonts must be installed in the system folder.
 */
#include "engine/renderer/Font.h"
#include "engine/renderer/GlyphAtlas.h"
#include "support/GuardedFifo.h"
#include "support/TempDir.h"
#include "util/Exceptions.h"
#include "util/RegularFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using ZEngine::AtlasLayout;
using ZEngine::GlyphAtlas;

std::string const VeraFolder = "/usr/share/fonts/truetype/ttf-bitstream-vera/";
// The limit the phones reported; Mesa reports 16384.
constexpr int PhoneMaxTextureSize = 1024;
constexpr int MesaMaxTextureSize = 16384;

std::string Vera(std::string const& name) { return VeraFolder + name + ".ttf"; }

struct LayoutCase {
    int graphicCount;
    int pixelSize;
    int maxTextureSize;
    AtlasLayout expected;
};

// A cell is pixelSize wide and pixelSize + 1 high. The width is the smallest power of two that
// holds all cells side by side, capped at the maximum; the cells then wrap into rows, and the
// height is rounded up too. For 92 cells of 18, 92 * 18 = 1656 would need 2048, so a maximum of
// 1024 gives 1024 / 18 = 56 cells a row and 2 rows, and 2 * 19 = 38 becomes 64.
TEST(AtlasLayout, FitsTheCellsInPowerOfTwoSidesWithinTheMaximumTextureSize)
{
    LayoutCase const cases[] = {
        {92, 18, PhoneMaxTextureSize, {1024, 64, 56, 2}},
        {92, 18, MesaMaxTextureSize, {2048, 32, 113, 1}},
        {92, 9, PhoneMaxTextureSize, {1024, 16, 113, 1}},
        {92, 39, PhoneMaxTextureSize, {1024, 256, 26, 4}},
        {92, 200, MesaMaxTextureSize, {16384, 512, 81, 2}},
        {2, 18, PhoneMaxTextureSize, {64, 32, 3, 1}},
        {1, 1, PhoneMaxTextureSize, {1, 2, 1, 1}},
    };
    for (auto const& c : cases) {
        auto const layout = AtlasLayout::Compute(c.graphicCount, c.pixelSize, c.maxTextureSize);
        EXPECT_EQ(layout.width, c.expected.width) << c.pixelSize << " / " << c.maxTextureSize;
        EXPECT_EQ(layout.height, c.expected.height) << c.pixelSize << " / " << c.maxTextureSize;
        EXPECT_EQ(layout.cellsPerRow, c.expected.cellsPerRow) << c.pixelSize << " / " << c.maxTextureSize;
        EXPECT_EQ(layout.rows, c.expected.rows) << c.pixelSize << " / " << c.maxTextureSize;
    }
}

TEST(AtlasLayout, RefusesAnAtlasTallerThanTheMaximumTextureSize)
{
    // The expected layout is not read here, since Compute has to throw. Height counts as well as
    // width: 92 cells of 2000 under 16384 give 8 a row and 12 rows, and 12 * 2001 = 24012 is too
    // tall.
    LayoutCase const cases[] = {
        {92, 200, PhoneMaxTextureSize, {}},  // 19 rows of 201 pixels
        {1, 1025, PhoneMaxTextureSize, {}},  // not one cell fits a row
        {1, 16385, MesaMaxTextureSize, {}},
        {92, 2000, MesaMaxTextureSize, {}},
    };
    for (auto const& c : cases) {
        try {
            AtlasLayout::Compute(c.graphicCount, c.pixelSize, c.maxTextureSize);
            ADD_FAILURE() << "no exception at size " << c.pixelSize;
        } catch (ZUtil::ArgumentException const& e) {
            EXPECT_STREQ(e.what(), "Too many characters.");
        }
    }
}

// Every graphic glyph's texture rectangle lies inside its cell, and every
// inked atlas pixel lies inside some glyph's rectangle: nothing spills.
void ExpectInkInsideCells(GlyphAtlas const& atlas, int pixelSize)
{
    auto const& layout = atlas.GetLayout();
    std::vector<bool> covered(atlas.GetPixels().size(), false);
    for (auto const& [code, glyph] : atlas.GetGlyphs()) {
        if (!GlyphAtlas::IsGraphic(code)) {
            continue;
        }
        // Texture coordinates are fractions of the atlas sides. Adding 0.5 before the cast rounds
        // to the nearest pixel, so a product of 17.9999 becomes 18 and not 17.
        int const x0 = static_cast<int>(glyph.leftU * static_cast<float>(layout.width) + 0.5f);
        int const x1 = static_cast<int>(glyph.rightU * static_cast<float>(layout.width) + 0.5f);
        int const y0 = static_cast<int>(glyph.topV * static_cast<float>(layout.height) + 0.5f);
        int const y1 = static_cast<int>(glyph.bottomV * static_cast<float>(layout.height) + 0.5f);
        EXPECT_LE(x1 - x0, pixelSize) << "code " << code;
        EXPECT_LE(y1 - y0, pixelSize + 1) << "code " << code;
        // The glyph's edges span as many units as its rectangle has texels, so at scale 1 it is
        // drawn without stretching.
        EXPECT_EQ(glyph.right - glyph.left, static_cast<float>(x1 - x0)) << "code " << code;
        EXPECT_EQ(glyph.top - glyph.bottom, static_cast<float>(y1 - y0)) << "code " << code;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                covered[static_cast<std::size_t>(y * layout.width + x)] = true;
            }
        }
    }
    int spilled = 0;
    for (std::size_t i = 0; i < covered.size(); ++i) {
        spilled += (atlas.GetPixels()[i] != 0 && !covered[i]) ? 1 : 0;
    }
    EXPECT_EQ(spilled, 0);
}

TEST(GlyphAtlas, DefaultSetAtEighteenPixelsPlacesEveryGraphicCharacterInTurnInTwoRowsOfFiftySixCells)
{
    GlyphAtlas const atlas(Vera("VeraBd"), 18, ZEngine::Font::DefaultCharacterSet, PhoneMaxTextureSize);
    auto const& layout = atlas.GetLayout();
    EXPECT_EQ(layout.width, 1024);
    EXPECT_EQ(layout.height, 64);
    EXPECT_EQ(layout.cellsPerRow, 56);
    EXPECT_EQ(layout.rows, 2);
    EXPECT_EQ(atlas.GetPixels().size(), 1024u * 64u);

    // The 92 graphic characters and the space. Kerning has an entry for every ordered pair of
    // them.
    ASSERT_EQ(atlas.GetGlyphs().size(), 93u);
    EXPECT_EQ(atlas.GetKerning().size(), 93u * 93u);
    int cell = 0;
    for (auto const& [code, glyph] : atlas.GetGlyphs()) {
        if (!GlyphAtlas::IsGraphic(code)) {
            continue;
        }
        // Exact comparison works because the sides are powers of two, so dividing by them and
        // multiplying back loses nothing. Cells are numbered in the order GetGlyphs iterates: cell
        // 57 lies 57 % 56 = 1 column in, at x 18, and 57 / 56 = 1 row down, at y 19.
        EXPECT_EQ(glyph.leftU * 1024.0f, static_cast<float>(cell % 56 * 18)) << "code " << code;
        EXPECT_EQ(glyph.topV * 64.0f, static_cast<float>(cell / 56 * 19)) << "code " << code;
        EXPECT_GT(glyph.advance, 0.0f);
        ++cell;
    }
    EXPECT_EQ(cell, 92);

    // The space has a record for its advance but no cell, so its texture rectangle stays at zero.
    auto const& space = atlas.GetGlyphs().at(' ');
    EXPECT_EQ(space.leftU + space.rightU + space.topV + space.bottomV, 0.0f);
    EXPECT_GT(space.advance, 0.0f);
    EXPECT_GT(atlas.GetAscender(), 0.0f);
    EXPECT_LT(atlas.GetDescender(), 0.0f);
    EXPECT_GT(atlas.GetLineHeight(), 0.0f);
    EXPECT_LT(atlas.GetKerning().at({'A', 'V'}), 0.0f);
}

TEST(GlyphAtlas, DefaultSetAtEighteenPixelsFitsOneRowUnderTheMachinesLimit)
{
    GlyphAtlas const atlas(Vera("Vera"), 18, ZEngine::Font::DefaultCharacterSet, MesaMaxTextureSize);
    EXPECT_EQ(atlas.GetLayout().width, 2048);
    EXPECT_EQ(atlas.GetLayout().height, 32);
    EXPECT_EQ(atlas.GetLayout().cellsPerRow, 113);
}

TEST(GlyphAtlas, GlyphsWiderThanTheirCellAreClippedToIt)
{
    // Bold W renders 20 pixels wide at 18 pixels; the underscore after it
    // inks only the top of its cell, so a spill would show there.
    struct Case {
        char const* font;
        int pixelSize;
        std::string characterSet;
    };
    Case const cases[] = {
        {"VeraBd", 18, "W_"},
        {"VeraBd", 18, ZEngine::Font::DefaultCharacterSet},
        {"VeraBd", 9, ZEngine::Font::DefaultCharacterSet},
        {"Vera", 39, ZEngine::Font::DefaultCharacterSet},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " " + std::to_string(c.pixelSize) + " " + c.characterSet);
        GlyphAtlas const atlas(Vera(c.font), c.pixelSize, c.characterSet, PhoneMaxTextureSize);
        ExpectInkInsideCells(atlas, c.pixelSize);
    }
    // Clipping cuts the bitmap, not the metrics: W ends at the cell's 18 pixels while its advance
    // stays above 18, so the next letter keeps its distance.
    GlyphAtlas const bold(Vera("VeraBd"), 18, "W", PhoneMaxTextureSize);
    auto const& w = bold.GetGlyphs().at('W');
    EXPECT_EQ(w.right - w.left, 18.0f);
    EXPECT_GT(w.advance, 18.0f);
}

TEST(GlyphAtlas, BitmapsAreCopiedUprightAndUnmirroredIntoTheirCells)
{
    // Both letters carry uneven ink from top to bottom, and L from left to right as well, so a
    // flipped or mirrored copy cannot pass.
    GlyphAtlas const atlas(Vera("VeraMono"), 18, "LT", PhoneMaxTextureSize);
    auto const& layout = atlas.GetLayout();
    // Ink of one row of a glyph's cell rectangle (row 0 the top), and the
    // mean column of that ink.
    auto const rowInk = [&](int code, int row, float* meanColumn = nullptr) {
        auto const& glyph = atlas.GetGlyphs().at(code);
        int const x0 = static_cast<int>(glyph.leftU * static_cast<float>(layout.width));
        int const y0 = static_cast<int>(glyph.topV * static_cast<float>(layout.height));
        int const columns = static_cast<int>(glyph.right - glyph.left);
        // A negative row counts from the bottom: in a glyph 14 rows high, row -1 is y0 + 13, the
        // last.
        int const y = row >= 0 ? y0 + row : y0 + static_cast<int>(glyph.top - glyph.bottom) + row;
        int ink = 0;
        int weighted = 0;
        for (int column = 0; column < columns; ++column) {
            int const coverage = atlas.GetPixels()[std::size_t(y * layout.width + x0 + column)];
            ink += coverage;
            weighted += coverage * column;
        }
        // The mean is a fraction of the glyph's width, 0 at the left. It is divided by the ink, so
        // it means something only when the row returns more than 0.
        if (meanColumn != nullptr) {
            *meanColumn = static_cast<float>(weighted) / static_cast<float>(ink) / static_cast<float>(columns);
        }
        return ink;
    };
    EXPECT_GT(rowInk('T', 0), 2 * rowInk('T', -1)); // the bar on top
    EXPECT_GT(rowInk('L', -1), 2 * rowInk('L', 0)); // the foot at the bottom
    float stem = 0.0f;
    ASSERT_GT(rowInk('L', 0, &stem), 0);
    EXPECT_LT(stem, 0.5f); // the stem on the left
}

TEST(GlyphAtlas, OneLetterSetGetsRecordsForTheLetterSpaceAndQuestionMarkAndTwoCells)
{
    // The space and '?' join whatever set is given. Cells follow code order, '?' (63) before 'A'
    // (65), and 2 * 18 = 36 rounds up to a width of 64.
    GlyphAtlas const atlas(Vera("VeraMono"), 18, "A", PhoneMaxTextureSize);
    auto const& glyphs = atlas.GetGlyphs();
    ASSERT_EQ(glyphs.size(), 3u);
    EXPECT_EQ(glyphs.count(' ') + glyphs.count('?') + glyphs.count('A'), 3u);
    EXPECT_EQ(atlas.GetLayout().width, 64);
    EXPECT_EQ(glyphs.at('?').leftU, 0.0f);
    EXPECT_EQ(glyphs.at('A').leftU * 64.0f, 18.0f);
    EXPECT_EQ(atlas.GetKerning().at({'A', '?'}), 0.0f); // a face without kerning still has every pair
}

// The set is UTF-8: a character beyond ASCII gets its code point's cell, a
// byte that is no UTF-8 a negative code and none.
TEST(GlyphAtlas, CharactersBeyondAsciiGetCellsAndBytesThatAreNoUtf8AreNegativeCodesWithout)
{
    // C3 A9 decodes to E9, and D0 AF to 42F. Four cells take 4 * 18 = 72 pixels, hence 128. The
    // code -61 would be the byte C3 on its own (195 - 256), which must not appear for a valid
    // sequence.
    GlyphAtlas const wide(Vera("Vera"), 18, "A\xC3\xA9\xD0\xAF", PhoneMaxTextureSize);
    ASSERT_EQ(wide.GetGlyphs().count(0xE9), 1u);
    EXPECT_GT(wide.GetGlyphs().at(0xE9).rightU, wide.GetGlyphs().at(0xE9).leftU);
    EXPECT_EQ(wide.GetLayout().width, 128) << "four cells: A, e acute, Cyrillic ya and '?'";
    EXPECT_EQ(wide.GetGlyphs().count(-61), 0u);

    // E9 without the bytes that should follow it is kept as a signed byte, 233 - 256 = -23. Being
    // negative, it cannot be mistaken for the code point 0xE9.
    GlyphAtlas const atlas(Vera("Vera"), 18, "A\xE9", PhoneMaxTextureSize);
    auto const& glyphs = atlas.GetGlyphs();
    ASSERT_EQ(glyphs.count(-23), 1u);
    EXPECT_EQ(glyphs.count(0xE9), 0u);
    auto const& high = glyphs.at(-23);
    EXPECT_EQ(high.leftU + high.rightU + high.topV + high.bottomV, 0.0f);
    EXPECT_EQ(atlas.GetLayout().width, 64); // two cells: A and '?'
    // These results must hold whether or not plain char is signed on the platform.
    EXPECT_EQ(GlyphAtlas::CharacterCode('\xE9'), -23);
    EXPECT_EQ(GlyphAtlas::CharacterCode('\x7F'), 127);
}

TEST(GlyphAtlas, BadFontFilesAndArgumentsThrowTheirExceptions)
{
    TestSupport::TempDir dir;
    std::ofstream(dir.File("garbage.ttf"), std::ios::binary) << std::string(4096, '\x5A');
    std::ofstream(dir.File("empty.ttf"), std::ios::binary);
    {
        // Half of a real font still begins like a TrueType file, so it must be reported as damaged
        // and not, like the 5A bytes, as something else.
        std::ifstream in(Vera("Vera"), std::ios::binary);
        std::string const bytes((std::istreambuf_iterator<char>(in)), {});
        std::ofstream(dir.File("truncated.ttf"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    // Each fault says why in words, as the font's message will: a missing
    // file is not taken for a damaged one, nor a file of another kind.
    struct FileCase {
        char const* name;
        char const* reason;
    };
    FileCase const files[] = {
        {"missing.ttf", "the file is missing"},
        {"garbage.ttf", "it is not a TrueType font"},
        {"empty.ttf", "the file is empty"},
        {"truncated.ttf", "it is a damaged TrueType font"},
    };
    for (FileCase const& c : files) {
        SCOPED_TRACE(c.name);
        try {
            GlyphAtlas(dir.File(c.name), 18, "abc", PhoneMaxTextureSize);
            ADD_FAILURE() << "no exception";
        } catch (std::exception const& e) {
            EXPECT_EQ(ZUtil::ReasonOf(e), c.reason);
        }
    }

    struct Case {
        int pixelSize;
        char const* characterSet;
        char const* message;
    };
    // Sizes below 1 and an empty set carry only the exception's name as message. The last two
    // cases meet the layout's refusal: at 200 pixels a row of 1024 holds 5 cells and 92 cells need
    // 19 rows, and at 1025 not one cell fits.
    Case const cases[] = {
        {0, "abc", "ArgumentException"},
        {-3, "abc", "ArgumentException"},
        {18, "", "ArgumentException"},
        {200, ZEngine::Font::DefaultCharacterSet.c_str(), "Too many characters."},
        {1025, "a", "Too many characters."},
    };
    for (auto const& c : cases) {
        try {
            GlyphAtlas(Vera("Vera"), c.pixelSize, c.characterSet, PhoneMaxTextureSize);
            ADD_FAILURE() << "no exception at size " << c.pixelSize;
        } catch (ZUtil::ArgumentException const& e) {
            EXPECT_STREQ(e.what(), c.message) << "size " << c.pixelSize;
        }
    }
}

// FreeType opens a font by name: a fifo there would hold the game for ever.
TEST(GlyphAtlas, AFontThatIsNotARegularFileIsRefusedByNameUnopened)
{
    TestSupport::TempDir dir;
    TestSupport::GuardedFifo const fifo(dir.File("fifo.ttf"));
    // A braced list in a range-based for needs one element type, hence the conversions to
    // std::string. The folder and the device show that the refusal is not limited to fifos.
    for (std::string const& path : {fifo.Path(), dir.Path().string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        try {
            GlyphAtlas(path, 18, "abc", PhoneMaxTextureSize);
            ADD_FAILURE() << "no exception";
        } catch (ZUtil::NotARegularFileException const& e) {
            EXPECT_EQ(std::string(e.what()), ZUtil::NotARegularFile(path));
        }
    }
}

} // namespace
