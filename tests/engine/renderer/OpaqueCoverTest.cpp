#include "engine/renderer/OpaqueCover.h"

#include "support/GLTest.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <vector>

using TestSupport::Box;
using ZRenderer::PixelBox;

namespace {

class OpaqueCoverTest : public TestSupport::GLTest {
protected:
    // Model units are window pixels unless a test moves them.
    OpaqueCoverTest() { UsePixelProjection(); }

    PixelBox Uncovered(std::vector<b2AABB> const& rects, PixelBox clip = PixelBox{0, 0, Width, Height})
    {
        ZRenderer::OpaqueCover cover;
        cover.BeginDraws(clip);
        for (b2AABB const& rect : rects) {
            cover.Add(rect);
        }
        return cover.Uncovered(PixelBox{0, 0, Width, Height});
    }
};

TEST_F(OpaqueCoverTest, BandsFilledAlongAnEdgeAreCutFromTheBox)
{
    struct Case {
        char const* name;
        std::vector<b2AABB> rects;
        PixelBox uncovered;
    };
    Case const cases[] = {
        {"nothing", {}, {0, 0, 64, 64}},
        {"a full-width floor", {Box(-10, -10, 80, 20)}, {0, 20, 64, 64}},
        {"a floor of two heights cuts the lower", {Box(0, 0, 32, 20), Box(32, 0, 64, 30)}, {0, 20, 64, 64}},
        {"a floor with a one-pixel gap", {Box(0, 0, 31, 20), Box(32, 0, 64, 20)}, {0, 0, 64, 64}},
        {"stacked rows join", {Box(0, 10, 64, 20), Box(0, 0, 64, 10)}, {0, 20, 64, 64}},
        {"a row off the floor", {Box(0, 10, 64, 20)}, {0, 0, 64, 64}},
        {"a ceiling and a wall", {Box(0, 50, 64, 64), Box(54, 0, 64, 64)}, {0, 0, 54, 50}},
        // The wall first covers only part of the left edge; cut by the floor, all of it.
        {"a floor then a wall", {Box(0, 0, 64, 8), Box(0, 8, 40, 40)}, {0, 8, 64, 64}},
        {"a wall above a floor", {Box(0, 0, 64, 8), Box(0, 8, 10, 64)}, {10, 8, 64, 64}},
        {"everything", {Box(0, 0, 64, 64)}, {}},
        // Pixel centres must lie inside: 20.5 is on the edge, 20.6 past it.
        {"an edge through the centres", {Box(0, 0, 64, 20.5f)}, {0, 20, 64, 64}},
        {"an edge past the centres", {Box(0, 0, 64, 20.6f)}, {0, 21, 64, 64}},
    };
    for (Case const& c : cases) {
        EXPECT_EQ(Uncovered(c.rects), c.uncovered) << c.name;
    }
}

TEST_F(OpaqueCoverTest, StripsKeepWhatEachColumnAloneShowsAndJoinNeighboursOfOneHeight)
{
    ZRenderer::OpaqueCover cover;
    cover.BeginDraws(PixelBox{0, 0, Width, Height});
    // A floor 30 high with a pit from x 20 to 40.
    cover.Add(Box(0, 0, 20, 30));
    cover.Add(Box(40, 0, 64, 30));
    std::vector<PixelBox> strips;
    cover.UncoveredStrips(PixelBox{0, 0, Width, Height}, 16, strips);
    EXPECT_EQ(strips, (std::vector<PixelBox>{{0, 30, 16, 64}, {16, 0, 48, 64}, {48, 30, 64, 64}}));

    cover.Add(Box(0, 0, 64, 64));
    cover.UncoveredStrips(PixelBox{0, 0, Width, Height}, 16, strips);
    EXPECT_TRUE(strips.empty());
}

TEST_F(OpaqueCoverTest, CoverCountsOnlyWithinItsClipAndUnderAxisKeepingMatrices)
{
    EXPECT_EQ(Uncovered({Box(0, 0, 64, 20)}, PixelBox{0, 0, 64, 10}), (PixelBox{0, 10, 64, 64}))
        << "a scissored draw covers only its box";

    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 16.0f, 0.0f);
    EXPECT_EQ(Uncovered({Box(0, -16, 64, 4)}), (PixelBox{0, 20, 64, 64})) << "the current matrices place the cover";
    glLoadIdentity();
    glTranslatef(32.0f, 32.0f, 0.0f);
    glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(Uncovered({Box(-100, -100, 100, 100)}), (PixelBox{0, 0, 64, 64})) << "a turned rectangle is not one";
}

// Ink is rounded outwards: every pixel whose centre may lie inside counts;
// a box keeps the bounds of the ink in it, or nothing. Where the matrices
// turn, or a drawable cannot tell, the whole clip may be drawn.
TEST_F(OpaqueCoverTest, InkKeepsEveryPixelADrawMayChangeAndNothingElse)
{
    PixelBox const screen{0, 0, Width, Height};
    ZRenderer::InkArea ink;
    ink.BeginDraws(PixelBox{0, 0, 64, 40});
    EXPECT_TRUE(ink.Within(screen).IsEmpty()) << "nothing added, nothing drawn";
    ink.Add(Box(10.5f, 20.4f, 12.5f, 30.6f)); // centres 10.5 .. 12.5 and 20.5 .. 30.5
    ink.Add(Box(30, 30, 40, 50));               // cut to the clip
    EXPECT_EQ(ink.Within(screen), (PixelBox{10, 20, 40, 40}));
    EXPECT_EQ(ink.Within(PixelBox{0, 0, 20, 64}), (PixelBox{10, 20, 13, 31}));
    EXPECT_TRUE(ink.Within(PixelBox{14, 0, 29, 64}).IsEmpty()) << "a box between the rectangles";
    ink.AddAll();
    EXPECT_EQ(ink.Within(PixelBox{14, 0, 29, 64}), (PixelBox{14, 0, 29, 40}));

    glMatrixMode(GL_MODELVIEW);
    glTranslatef(32.0f, 32.0f, 0.0f);
    glRotatef(45.0f, 0.0f, 0.0f, 1.0f);
    ink.BeginDraws(screen);
    ink.Add(Box(-1, -1, 1, 1));
    glLoadIdentity();
    EXPECT_EQ(ink.Within(screen), screen) << "a turned rectangle may reach anywhere";
}

// A layer's boxes are cut to its ink a column at a time, so low ink on one
// side does not keep the other side's empty rows; columns of one height join.
TEST_F(OpaqueCoverTest, BoxesAreCutToTheInkOfEachColumn)
{
    ZRenderer::InkArea ink;
    ink.BeginDraws(PixelBox{0, 0, Width, Height});
    ink.Add(Box(0, 0, 20, 10));
    ink.Add(Box(40, 0, 64, 30));
    std::vector<PixelBox> boxes = {PixelBox{0, 0, 64, 64}};
    ink.CutToInk(16, boxes);
    EXPECT_EQ(boxes, (std::vector<PixelBox>{PixelBox{0, 0, 20, 10}, PixelBox{40, 0, 64, 30}}));
}

} // namespace
