#include "assetwriter/TextureWriter.h"
#include "engine/renderer/IRenderNodeDelegate.h"
#include "engine/renderer/OpaqueCover.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "engine/renderer/RenderLayer.h"
#include "engine/renderer/RenderNode.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTest.h"
#include "util/BinaryReader.h"

#include <GLES/gl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using TestSupport::Box;
using TestSupport::Pixel;

namespace {

std::unique_ptr<ZRenderer::OpenGLESTexture2D> SolidTexture(Pixel colour)
{
    AssetWriter::TextureRecord record;
    record.width = 2;
    record.height = 2;
    record.magFilter = GL_NEAREST;
    record.minFilter = GL_NEAREST;
    record.levels = {AssetWriter::SolidLevel(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, {colour.r, colour.g, colour.b, colour.a})};
    AssetWriter::StreamWriter writer;
    AssetWriter::WriteTexture(writer, record);
    auto const& bytes = writer.GetBytes();
    ZUtil::BinaryReader reader(std::make_unique<std::istringstream>(std::string(bytes.begin(), bytes.end())));
    return std::make_unique<ZRenderer::OpenGLESTexture2D>(reader);
}

// A drawable that draws its node's bounds as one textured quad and logs its name.
class TexturedQuad : public ZRenderer::IRenderNodeDelegate {
public:
    TexturedQuad(ZRenderer::RenderLayer& layer, std::string name, b2AABB const& bounds, Pixel colour,
                 std::vector<std::string>& log)
        : m_Name(std::move(name)), m_Texture(SolidTexture(colour)), m_Node(layer.CreateNode(bounds)), m_Log(log)
    {
        m_Node->SetDelegate(this);
    }

    ZRenderer::RenderNode& Node() { return *m_Node; }
    // Blended by its alpha; says it is solid (whether it is or not) in `solid`.
    void Blend(std::vector<b2AABB> solid = {})
    {
        m_Blend = true;
        m_Solid = std::move(solid);
    }
    void AddSolid(ZRenderer::OpaqueCover& solid) const override
    {
        for (b2AABB const& rect : m_Solid) {
            solid.Add(rect);
        }
    }

    void Render(ZRenderer::Renderer& renderer) override
    {
        m_Log.push_back(m_Name);
        ZRenderer::RenderState state(renderer);
        state.vertexArray = true;
        state.textureCoordArray[0] = true;
        state.texture2D[0] = true;
        state.blend = m_Blend;
        renderer.SetRenderState(state);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        b2AABB const& b = m_Node->GetBounds();
        GLfloat const vertices[] = {b.lowerBound.x, b.lowerBound.y, b.upperBound.x, b.lowerBound.y,
                                    b.lowerBound.x, b.upperBound.y, b.upperBound.x, b.upperBound.y};
        GLfloat const coords[] = {0, 0, 1, 0, 0, 1, 1, 1};
        glVertexPointer(2, GL_FLOAT, 0, vertices);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        glBindTexture(GL_TEXTURE_2D, m_Texture->GetName());
        renderer.DrawQuad();
    }

private:
    std::string m_Name;
    std::unique_ptr<ZRenderer::OpenGLESTexture2D> m_Texture;
    std::shared_ptr<ZRenderer::RenderNode> m_Node;
    std::vector<std::string>& m_Log;
    bool m_Blend = false;
    std::vector<b2AABB> m_Solid;
};

class RenderLayerTest : public TestSupport::GLTest {
protected:
    RenderLayerTest() { UsePixelProjection(); }

    TexturedQuad& Add(std::string const& name, b2AABB const& bounds, Pixel colour = Pixel(255, 255, 255, 255))
    {
        quads.push_back(std::make_unique<TexturedQuad>(layer, name, bounds, colour, log));
        return *quads.back();
    }

    std::vector<std::string> RenderView(b2AABB const& view)
    {
        log.clear();
        layer.Render(view, renderer);
        return log;
    }

    ZRenderer::Renderer renderer;
    ZRenderer::RenderLayer layer;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<TexturedQuad>> quads;
};

Pixel const Red(255, 0, 0, 255);
Pixel const Blue(0, 0, 255, 255);
Pixel const Green(0, 255, 0, 255);
Pixel const Yellow(255, 255, 0, 255);
Pixel const Clear(0, 0, 0, 0);

// The projection shows the whole 64 x 64 framebuffer while the layer culls
// against the view (16..48, 16..48), so what culling let through is visible.
TEST_F(RenderLayerTest, DrawsTheNodesWhoseFattenedBoundsMeetTheViewByAscendingDepth)
{
    Add("front", Box(20, 20, 40, 40), Red).Node().SetDepth(5);
    Add("back", Box(30, 30, 46, 46), Blue).Node().SetDepth(-3);
    Add("edge", Box(4, 20, 16, 28), Green);              // touches the view's left edge
    Add("margin", Box(0, 50, 10, 60), Yellow);           // outside the view, inside its fat box
    Add("beyond", Box(0, 40, 7, 48), Yellow);            // fat box ends one unit short of the view
    layer.CreateNode(Box(25, 25, 35, 35))->SetDepth(100); // no delegate: culled, sorted, draws nothing

    std::vector<std::string> const drawn = RenderView(Box(16, 16, 48, 48));

    ASSERT_EQ(drawn.size(), 4u);
    EXPECT_THAT(drawn, UnorderedElementsAre("front", "back", "edge", "margin"));
    EXPECT_LT(std::find(drawn.begin(), drawn.end(), "back"), std::find(drawn.begin(), drawn.end(), "front"));
    EXPECT_EQ(PixelAt(35, 35), Red) << "the deeper node must be drawn over the shallower";
    EXPECT_EQ(PixelAt(44, 44), Blue);
    EXPECT_EQ(PixelAt(10, 24), Green);
    EXPECT_EQ(PixelAt(5, 55), Yellow);
    EXPECT_EQ(PixelAt(3, 44), Clear);
}

TEST_F(RenderLayerTest, DepthDecidesTheOrderWhateverTheInsertionOrder)
{
    auto& a = Add("a", Box(0, 0, 10, 10));
    auto& b = Add("b", Box(5, 5, 15, 15));
    auto& c = Add("c", Box(2, 2, 12, 12));
    a.Node().SetDepth(7);
    b.Node().SetDepth(-1);
    c.Node().SetDepth(3);
    EXPECT_THAT(RenderView(Box(0, 0, 64, 64)), ElementsAre("b", "c", "a"));
    b.Node().SetDepth(9);
    EXPECT_THAT(RenderView(Box(0, 0, 64, 64)), ElementsAre("c", "a", "b"));
}

// Under scissor boxes each node is drawn in every box before the next node,
// so its state is set once rather than once a box; the boxes do not overlap,
// so every pixel still sees the nodes by depth.
TEST_F(RenderLayerTest, UnderBoxesEachNodeIsDrawnInEveryBoxBeforeTheNextAndOnlyInsideThem)
{
    Add("back", Box(0, 0, 64, 64), Blue).Node().SetDepth(-1);
    Add("front", Box(0, 0, 32, 64), Red).Node().SetDepth(1);
    std::vector<ZRenderer::PixelBox> const boxes = {{0, 0, 16, 64}, {16, 0, 40, 20}, {48, 48, 64, 64}};
    log.clear();
    renderer.SetScissorEnabled(true);
    layer.Render(Box(0, 0, 64, 64), renderer, boxes);
    renderer.SetScissorEnabled(false);
    EXPECT_THAT(log, ElementsAre("back", "back", "back", "front", "front", "front"));
    EXPECT_EQ(PixelAt(8, 40), Red);
    EXPECT_EQ(PixelAt(30, 10), Red);
    EXPECT_EQ(PixelAt(36, 10), Blue);
    EXPECT_EQ(PixelAt(56, 56), Blue);
    EXPECT_EQ(PixelAt(30, 40), Clear) << "drawn outside the boxes";
}

// Where a box's edges lie in what a node says it draws solid, the node is
// drawn there with blending off, and blended in the rest of the box, each
// pixel once. The node here says so of a see-through colour, so that which
// way each pixel was drawn shows.
TEST_F(RenderLayerTest, UnderBoxesANodeIsDrawnUnblendedWhereItIsSolidAndBlendedElsewhere)
{
    Pixel const glass(255, 0, 0, 128);
    Add("back", Box(0, 0, 64, 64), Blue);
    auto& front = Add("front", Box(0, 0, 64, 64), glass);
    front.Node().SetDepth(1);
    front.Blend({Box(0, 0, 64, 24), Box(0, 0, 8, 64)});
    std::vector<ZRenderer::PixelBox> const boxes = {{0, 0, 32, 64}, {32, 0, 64, 64}};
    log.clear();
    renderer.SetScissorEnabled(true);
    layer.Render(Box(0, 0, 64, 64), renderer, boxes);
    renderer.SetScissorEnabled(false);

    // The first box: its lower band, its left band, the rest; the second:
    // its lower band, the rest.
    EXPECT_THAT(log, ElementsAre("back", "back", "front", "front", "front", "front", "front"));
    for (auto const& [x, y] : {std::pair{20, 10}, {50, 10}, {4, 40}, {4, 10}}) {
        EXPECT_EQ(PixelAt(x, y), glass) << x << "," << y << " unblended";
    }
    for (auto const& [x, y] : {std::pair{20, 40}, {50, 40}, {9, 25}}) {
        Pixel const p = PixelAt(x, y);
        EXPECT_TRUE(p.r > 120 && p.r < 136 && p.b > 120 && p.b < 136) << x << "," << y << " blended over blue";
    }
    EXPECT_EQ(glIsEnabled(GL_BLEND), GL_TRUE) << "blending is back on, as the renderer has it";
}

TEST_F(RenderLayerTest, EmptyLayerOrViewDrawsNothing)
{
    EXPECT_THAT(RenderView(Box(0, 0, 64, 64)), IsEmpty());
    Add("a", Box(0, 0, 10, 10));
    EXPECT_THAT(RenderView(Box(100, 100, 200, 200)), IsEmpty());
}

// The culling tree keeps a node's fattened box until the node leaves it:
// seen through a view just right of where a reinserted box would reach.
TEST_F(RenderLayerTest, SmallMovesKeepTheFattenedBoxAndLargerOnesRenewIt)
{
    auto& quad = Add("moving", Box(0, 0, 10, 10)); // fattened to -8..18
    b2AABB const rightOfOldBox = Box(19, 0, 30, 10);
    EXPECT_THAT(RenderView(rightOfOldBox), IsEmpty());

    quad.Node().SetBounds(Box(5, 0, 15, 10)); // inside -8..18: a new box would reach 23
    EXPECT_EQ(quad.Node().GetBounds().upperBound.x, 15.0f);
    EXPECT_THAT(RenderView(rightOfOldBox), IsEmpty());

    quad.Node().SetBounds(Box(12, 0, 22, 10)); // leaves the box: renewed as 4..30
    EXPECT_THAT(RenderView(rightOfOldBox), ElementsAre("moving"));
    EXPECT_THAT(RenderView(Box(-20, 0, 3.5f, 10)), IsEmpty());
}

TEST_F(RenderLayerTest, DestroyedNodeLeavesTheLayer)
{
    Add("kept", Box(0, 0, 10, 10));
    Add("gone", Box(0, 0, 10, 10));
    quads.back().reset();
    EXPECT_THAT(RenderView(Box(0, 0, 64, 64)), ElementsAre("kept"));
}

} // namespace
