/*
 * Checks how a text object picks its font, colour and layout from its properties and how it reacts
 * to zoom changes, saving and restoring. Each test spawns objects from a property map; some
 * compare the resulting font, bounds or colour, others render into a cleared framebuffer and count
 * bright pixels by region. The font size in pixels is the design size times the camera zoom, so
 * tests that involve zoom set it before spawning or report a viewport change afterwards.
 */
#include "support/FxLevelTest.h"

#include "engine/renderer/Font.h"
#include "engine/renderer/Renderer.h"
#include "game/objects/TextObject.h"
#include "util/Exceptions.h"
#include "util/SaveState.h"

#include <GLES/gl.h>
#include <boost/format.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace FxTests;
using App::TextObject;

namespace {

class TextObjectTest : public FxLevelTest {
protected:
    // The default box is 200 wide and 40 high around (100, 50), so it spans x from 0 to 200 and y
    // from 30 to 70. The bounds expected below follow from these edges.
    std::shared_ptr<TextObject> Text(Props const& properties, b2AABB const& box = Around({100, 50}, 200, 40))
    {
        return Spawn<TextObject>(Record(App::ObjectType::TextObject, box, properties));
    }
    // Tests compare the returned pointer with the object's own font, which works because Font::Get
    // gives the same font for equal file, size and character set.
    std::shared_ptr<ZEngine::Font> FontOf(std::string const& file, int pixelSize)
    {
        return ZEngine::Font::Get("Media/Font/" + file + ".ttf", pixelSize, ZEngine::Font::DefaultCharacterSet);
    }
    // Draws the object over a cleared framebuffer, one world unit per pixel.
    void Draw(TextObject& text)
    {
        // The pixel projection must be in place before rendering, since the ink checks treat world
        // coordinates as pixel coordinates.
        UsePixelProjection();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        text.Render(*m_Engine.GetRenderer());
    }
    // Pixels with ink in the rectangle [x0, x1) x [y0, y1).
    int InkIn(int x0, int y0, int x1, int y1)
    {
        int inked = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = x0; x < x1; ++x) {
                Pixel const p = PixelAt(x, y);
                // White ink sums to 765 and the cleared background to 0. A limit of 200 skips
                // faint edge pixels: grey 66 gives 198 and is ignored, grey 67 gives 201 and
                // counts.
                inked += p.r + p.g + p.b > 200 ? 1 : 0;
            }
        }
        return inked;
    }
    using Pixel = TestSupport::Pixel;
};

} // namespace

TEST_F(TextObjectTest, FontIsRasterisedAtTheDesignSizeTimesTheCameraZoom)
{
    struct Case {
        float zoom; // 0: no camera
        char const* fontSize;
        int pixels;
    };
    // The design size defaults to 9 and the product is cut down to whole pixels: 9 x 4.34375 =
    // 39.09 gives 39, and 9 x 1.5 = 13.5 gives 13, not 14. The case without a camera has to come
    // first, because a spawned camera stays for the rest of the loop.
    Case const cases[] = {{0, nullptr, 9}, {2, nullptr, 18}, {4.34375f, nullptr, 39}, {2, "12", 24}, {1.5f, "9", 13}};
    for (Case const& c : cases) {
        if (c.zoom > 0 && !Level().GetActiveCamera()) {
            SpawnCamera(b2Vec2(0, 0));
        }
        if (c.zoom > 0) {
            // The zoom is set before the text is spawned, as the object takes its scale from the
            // active camera at that moment.
            Level().GetActiveCamera()->OnViewportChanged(ZEngine::ScreenRect{0, 960, 0, 640}, c.zoom);
        }
        Props properties;
        if (c.fontSize != nullptr) {
            properties["fontSize"] = c.fontSize;
        }
        auto text = Text(properties);
        EXPECT_EQ(text->GetFont(), FontOf("VeraBd", c.pixels)) << c.zoom;
    }
}

TEST_F(TextObjectTest, FontFacesSelectTheirFiles)
{
    struct Case {
        char const* face;
        char const* file;
    };
    // Both italic faces share the bold file. Names outside the FONT_ set pass through unchanged as
    // file names, and matching is case-sensitive, so "font_standard" is not taken for the standard
    // face.
    Case const cases[] = {
        {"FONT_STANDARD", "Vera"},           {"FONT_STANDARD_BOLD", "VeraBd"},
        {"FONT_STANDARD_ITALIC", "VeraBd"},  {"FONT_STANDARD_BOLD_ITALIC", "VeraBd"},
        {"FONT_STANDARD_MONO", "VeraMono"},  {"FONT_STANDARD_MONO_BOLD", "VeraMoBd"},
        {"VeraSe", "VeraSe"},                {"font_standard", "font_standard"},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(TextObject::FontFileName(c.face), c.file) << c.face;
    }
    EXPECT_EQ(Text({{"fontFace", "FONT_STANDARD_ITALIC"}})->GetFont(), FontOf("VeraBd", 9));
    EXPECT_EQ(Text({{"fontFace", "VeraSe"}, {"fontSize", "10"}})->GetFont(), FontOf("VeraSe", 10));
}

TEST_F(TextObjectTest, FontFacesThatAreNoPlainFileNameFailAsAMissingFont)
{
    // The first entry would lead back to the existing Vera file if it were joined to the font
    // folder. Names with a separator, ".." and the empty name are mapped to an empty file name
    // instead, and spawning then throws the same exception as an unknown font.
    for (char const* face : {"../Font/Vera", "..", "Font/Vera", "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera",
                             "sub\\Vera", ""}) {
        EXPECT_EQ(TextObject::FontFileName(face), "") << face;
        EXPECT_THROW(Text({{"fontFace", face}}), ZUtil::InvalidDataException) << face;
    }
    EXPECT_THROW(Text({{"fontFace", "NoSuchFont"}}), ZUtil::InvalidDataException);
}

TEST_F(TextObjectTest, ColourIsAlwaysOpaqueFromDataAndTruncatedToBytesFromCode)
{
    // An alpha of 0 in the data is replaced by 255, whereas SetColour keeps the alpha it is given.
    auto text = Text({{"colour", "rgba(255,0,0,0)"}});
    EXPECT_EQ(text->GetColour(), TextObject::Colour(255, 0, 0, 255));
    EXPECT_EQ(Text({})->GetColour(), TextObject::Colour(255, 255, 255, 255));
    // Components are scaled by 255 and truncated: 0.5 gives 127.5 and ends as 127.
    text->SetColour(1.0f, 1.0f, 1.0f, 0.5f);
    EXPECT_EQ(text->GetColour(), TextObject::Colour(255, 255, 255, 127));
    // 0.999 x 255 = 254.7 becomes 254, and a NaN component becomes 0.
    text->SetColour(1.5f, -0.25f, 0.999f, std::nanf(""));
    EXPECT_EQ(text->GetColour(), TextObject::Colour(255, 0, 254, 0)) << "components outside 0..1 end at the nearer limit";
}

TEST_F(TextObjectTest, SingleLineSitsWithItsAnchorPointOnTheSameFractionOfTheBox)
{
    // Anchor 0.5 puts the middle of the text on the middle of the box, (100, 50), whatever the
    // size of the rendered word.
    auto text = Text({{"text", "Jump"}, {"anchorX", "0.5"}, {"anchorY", "0.5"}});
    b2AABB const bounds = text->GetBounds();
    EXPECT_NEAR(bounds.GetCenter().x, 100.0f, 1e-3f);
    EXPECT_NEAR(bounds.GetCenter().y, 50.0f, 1e-3f);
    EXPECT_GT(bounds.GetExtents().x, 5.0f);
    // The extents are half sizes, so staying below 100 means the line is narrower than its 200
    // wide box: the bounds follow the text, not the box.
    EXPECT_LT(bounds.GetExtents().x, 100.0f);
    EXPECT_GT(bounds.GetExtents().y, 3.0f);

    auto corner = Text({{"text", "Jump"}, {"anchorX", "1"}, {"anchorY", "0"}});
    EXPECT_NEAR(corner->GetBounds().upperBound.x, 200.0f, 1e-3f) << "the right edge of the box";
    EXPECT_NEAR(corner->GetBounds().lowerBound.y, 30.0f, 1e-3f) << "the bottom of the box";

    // With a centred anchor the text's middle follows the new position exactly.
    text->SetPosition(b2Vec2(300, 200));
    EXPECT_NEAR(text->GetBounds().GetCenter().x, 300.0f, 1e-3f);
    EXPECT_NEAR(text->GetBounds().GetCenter().y, 200.0f, 1e-3f);
}

TEST_F(TextObjectTest, SingleLineIsDrawnAtTheAnchorOfTheBox)
{
    auto text = Text({{"text", "HI"}, {"fontSize", "14"}, {"colour", "rgba(255,255,255,255)"}}, Box(4, 4, 60, 60));
    Draw(*text);
    // The box reaches to 60 in both directions, so empty upper and right regions show that the
    // short line stays at the anchor corner and is not stretched or centred.
    EXPECT_GT(InkIn(0, 0, 32, 32), 20) << "anchor (0, 0): the lower left";
    EXPECT_EQ(InkIn(0, 32, 64, 64), 0);
    EXPECT_EQ(InkIn(40, 0, 64, 64), 0);
}

TEST_F(TextObjectTest, WrappedTextIsRightAlignedAndTopAlignedForAnchorOneOne)
{
    auto text = Text({{"text", "HI HI"}, {"multiline", "1"}, {"anchorX", "1"}, {"anchorY", "1"}, {"fontSize", "14"}},
                     Box(0, 0, 64, 64));
    // Unlike a single line, wrapped text reports the whole box as its bounds, so only the drawn
    // pixels can show the alignment.
    EXPECT_NEAR(text->GetBounds().lowerBound.x, 0.0f, 1e-3f) << "wrapped text covers its box";
    EXPECT_NEAR(text->GetBounds().upperBound.y, 64.0f, 1e-3f);
    Draw(*text);
    EXPECT_GT(InkIn(32, 40, 64, 64), 20) << "the top right";
    EXPECT_EQ(InkIn(0, 0, 64, 36), 0);
    EXPECT_EQ(InkIn(0, 0, 24, 64), 0);
}

TEST_F(TextObjectTest, InvisibleTextDrawsNothing)
{
    // Same text and size as in the anchor test, where ink does appear, so a count of 0 comes from
    // the visibility flag.
    auto text = Text({{"text", "HI"}, {"fontSize", "14"}}, Box(4, 4, 60, 60));
    text->SetVisible(false);
    Draw(*text);
    EXPECT_EQ(InkIn(0, 0, 64, 64), 0);
}

TEST_F(TextObjectTest, RestoreBringsBackTheSavedTextAndLayout)
{
    auto text = Text({{"text", "before"}, {"colour", "rgba(0,255,0,255)"}});
    App::SaveState state;
    App::SaveStateScope scope(&state, App::SaveState::RootScope);
    // The save comes before every change; text, colour, position and visibility are then all
    // altered so that each must be restored.
    text->SaveState(scope);
    b2AABB const bounds = text->GetBounds();
    text->SetText(boost::format("after %1%") % 3);
    EXPECT_EQ(text->GetText(), "after 3");
    text->SetColour(1, 0, 0, 1);
    text->SetPosition(b2Vec2(0, 0));
    text->SetVisible(false);
    text->RestoreState(scope);
    EXPECT_EQ(text->GetText(), "before");
    EXPECT_EQ(text->GetColour(), TextObject::Colour(0, 255, 0, 255));
    EXPECT_EQ(text->GetPosition(), b2Vec2(100, 50));
    EXPECT_TRUE(text->IsVisible());
    // Bounds depend on text and position, so equal corners show that the layout was rebuilt and
    // not just the text put back.
    EXPECT_EQ(text->GetBounds().lowerBound, bounds.lowerBound);
    EXPECT_EQ(text->GetBounds().upperBound, bounds.upperBound);
}

TEST_F(TextObjectTest, ViewportChangeRebuildsTheFontAtTheNewScale)
{
    auto text = Text({{"text", "Score"}, {"fontFace", "FONT_STANDARD"}});
    ZEngine::ScreenRect rect{0, 960, 0, 640};
    text->OnViewportChanged(rect, 3.0f);
    // The default design size 9 times the new scale 3 gives 27 pixels. The face and the text
    // survive the rebuild.
    EXPECT_EQ(text->GetFont(), FontOf("Vera", 27));
    EXPECT_EQ(text->GetText(), "Score");
}

TEST_F(TextObjectTest, WrappedTextWithAControlCharacterFailsAsTheBlockDoes)
{
    // The tab is rejected while the object is being spawned, so no text object comes out of the
    // call.
    EXPECT_THROW(Text({{"text", "tab\there"}, {"multiline", "1"}}), ZUtil::NotSupportedException);
}

TEST_F(TextObjectTest, FontSizesTheFontCodeCannotBuildAreHeldToItsRangeWithALogLine)
{
    struct Case {
        char const* fontSize;
        float zoom; // 0: the viewport is left as it is
        int pixels;
        char const* logged; // empty: nothing logged
    };
    // Sizes are held to 1..128 after multiplying by the zoom: 100 x 4 = 400 ends at 128, although
    // 100 alone would fit. The limit of 128 itself is allowed and logs nothing.
    Case const cases[] = {
        {"0", 0, 1, "\"fontSize\" times the zoom is 0 pixels, outside 1..128; using 1."},
        {"-40", 0, 1, "\"fontSize\" times the zoom is -40 pixels, outside 1..128; using 1."},
        {"2000000000", 0, 128, "\"fontSize\" times the zoom is 2e+09 pixels, outside 1..128; using 128."},
        {"100", 4.0f, 128, "\"fontSize\" times the zoom is 400 pixels, outside 1..128; using 128."},
        {"128", 0, 128, ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fontSize);
        testing::internal::CaptureStdout();
        std::shared_ptr<TextObject> text;
        if (c.zoom > 0) {
            text = Text({{"fontSize", c.fontSize}});
            ZEngine::ScreenRect rect{0, 960, 0, 640};
            // Ends the first capture and throws its text away, so that only output from the
            // viewport change is compared. Only one stdout capture can be active at a time, hence
            // the stop before the restart.
            testing::internal::GetCapturedStdout();
            testing::internal::CaptureStdout();
            text->OnViewportChanged(rect, c.zoom);
        } else {
            EXPECT_NO_THROW(text = Text({{"fontSize", c.fontSize}}));
        }
        // The capture is closed before the fatal assertion, which could otherwise leave the test
        // with stdout still redirected.
        std::string const log = testing::internal::GetCapturedStdout();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->GetFont(), FontOf("VeraBd", c.pixels));
        if (*c.logged == '\0') {
            EXPECT_EQ(log, "");
        } else {
            // The comparison covers the whole output, so a second log line would fail it too.
            EXPECT_EQ(log, "Object " + std::to_string(text->GetId()) + ", TextObject: " + c.logged + "\n");
        }
    }
}
