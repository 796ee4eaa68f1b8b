#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "support/GLTest.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using TestSupport::Pixel;

namespace {

GLint GetInteger(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool IsTexture2DEnabledOn(GLenum unit)
{
    glActiveTexture(unit);
    return glIsEnabled(GL_TEXTURE_2D) == GL_TRUE;
}

class RendererTest : public TestSupport::GLTest {
protected:
    // Draws over a cleared frame with savings off, then on; `draw` sets the
    // state, draws and checks what it sees. The two frames must match.
    void ExpectTheSameFrameWithAndWithoutSavings(std::function<void(bool savings)> const& draw)
    {
        std::vector<std::vector<std::uint8_t>> frames;
        for (bool savings : {false, true}) {
            renderer.SetSavingsEnabled(savings);
            glClearColor(0.2f, 0.4f, 0.6f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
            draw(savings);
            frames.push_back(Context().ReadPixels());
        }
        EXPECT_TRUE(frames[0] == frames[1]) << "the pixels differ";
    }

    ZRenderer::Renderer renderer;
};

TEST_F(RendererTest, NewStateIsAllOffWithTheContextsTextureUnits)
{
    ZRenderer::RenderState const state(renderer);
    EXPECT_GE(renderer.GetMaxTextureUnits(), 2);
    EXPECT_LE(renderer.GetMaxTextureUnits(), 8);
    EXPECT_EQ(state.textureUnitCount, static_cast<unsigned>(renderer.GetMaxTextureUnits()));
    EXPECT_EQ(state.clientTextureUnitCount, state.textureUnitCount);
    EXPECT_FALSE(state.blend);
    EXPECT_FALSE(state.texture2D[0]);
}

// The renderer's cache stands for the context, so a change made behind its
// back shows which calls it really issued.
TEST_F(RendererTest, StateSendsOnlyTheFlagsThatDifferFromTheCache)
{
    ZRenderer::RenderState state(renderer);
    state.blend = true;
    state.vertexArray = true;
    renderer.SetRenderState(state);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_VERTEX_ARRAY));

    glDisable(GL_BLEND);
    glEnable(GL_ALPHA_TEST);
    state.depthTest = true;
    renderer.SetRenderState(state);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "an unchanged flag was sent again";
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST)) << "an unchanged flag was sent again";
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));

    ZRenderer::RenderState off(renderer);
    renderer.SetRenderState(off);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
    EXPECT_TRUE(glIsEnabled(GL_ALPHA_TEST));
}

// Each flag of the record drives its own capability and no other.
TEST_F(RendererTest, EveryFlagSwitchesItsOwnCapability)
{
    using Flag = bool ZRenderer::RenderState::*;
    struct FlagCase {
        Flag flag;
        GLenum capability;
    };
    FlagCase const cases[] = {
        {&ZRenderer::RenderState::alphaTest, GL_ALPHA_TEST},
        {&ZRenderer::RenderState::blend, GL_BLEND},
        {&ZRenderer::RenderState::colourLogicOp, GL_COLOR_LOGIC_OP},
        {&ZRenderer::RenderState::colourMaterial, GL_COLOR_MATERIAL},
        {&ZRenderer::RenderState::cullFace, GL_CULL_FACE},
        {&ZRenderer::RenderState::depthTest, GL_DEPTH_TEST},
        {&ZRenderer::RenderState::dither, GL_DITHER},
        {&ZRenderer::RenderState::fog, GL_FOG},
        {&ZRenderer::RenderState::lighting, GL_LIGHTING},
        {&ZRenderer::RenderState::lineSmooth, GL_LINE_SMOOTH},
        {&ZRenderer::RenderState::multisample, GL_MULTISAMPLE},
        {&ZRenderer::RenderState::normalize, GL_NORMALIZE},
        {&ZRenderer::RenderState::pointSmooth, GL_POINT_SMOOTH},
        {&ZRenderer::RenderState::polygonOffsetFill, GL_POLYGON_OFFSET_FILL},
        {&ZRenderer::RenderState::rescaleNormal, GL_RESCALE_NORMAL},
        {&ZRenderer::RenderState::sampleAlphaToCoverage, GL_SAMPLE_ALPHA_TO_COVERAGE},
        {&ZRenderer::RenderState::sampleAlphaToOne, GL_SAMPLE_ALPHA_TO_ONE},
        {&ZRenderer::RenderState::sampleCoverage, GL_SAMPLE_COVERAGE},
        {&ZRenderer::RenderState::stencilTest, GL_STENCIL_TEST},
        {&ZRenderer::RenderState::colourArray, GL_COLOR_ARRAY},
        {&ZRenderer::RenderState::normalArray, GL_NORMAL_ARRAY},
        {&ZRenderer::RenderState::vertexArray, GL_VERTEX_ARRAY},
    };
    // Context defaults (dither, multisample) are switched off first, so that
    // every capability starts off as the cache believes.
    for (GLenum capability : {GL_DITHER, GL_MULTISAMPLE}) {
        glDisable(capability);
    }
    ZRenderer::RenderState const off(renderer);
    for (FlagCase const& c : cases) {
        ZRenderer::RenderState on(renderer);
        on.*c.flag = true;
        renderer.SetRenderState(on);
        for (FlagCase const& other : cases) {
            EXPECT_EQ(glIsEnabled(other.capability) == GL_TRUE, other.capability == c.capability)
                << "flag for 0x" << std::hex << c.capability << ", capability 0x" << other.capability;
        }
        renderer.SetRenderState(off);
        EXPECT_FALSE(glIsEnabled(c.capability)) << "0x" << std::hex << c.capability;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, ContextDefaultsStayUntilAStateTurnsThemOnAndOff)
{
    ASSERT_TRUE(glIsEnabled(GL_DITHER));
    ZRenderer::RenderState state(renderer);
    renderer.SetRenderState(state);
    EXPECT_TRUE(glIsEnabled(GL_DITHER));
    state.dither = true;
    renderer.SetRenderState(state);
    state.dither = false;
    renderer.SetRenderState(state);
    EXPECT_FALSE(glIsEnabled(GL_DITHER));
}

TEST_F(RendererTest, TextureUnitChangeSelectsThatUnitAndLeavesItActive)
{
    ZRenderer::RenderState state(renderer);
    state.texture2D[1] = true;
    state.textureCoordArray[1] = true;
    renderer.SetRenderState(state);

    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_EQ(GetInteger(GL_CLIENT_ACTIVE_TEXTURE), GL_TEXTURE1);
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_COORD_ARRAY));
    EXPECT_TRUE(IsTexture2DEnabledOn(GL_TEXTURE1));
    EXPECT_FALSE(IsTexture2DEnabledOn(GL_TEXTURE0));

    // Unit 0 is not restored: an unchanged unit 1 issues nothing.
    glActiveTexture(GL_TEXTURE0);
    state.blend = true;
    renderer.SetRenderState(state);
    EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
}

TEST_F(RendererTest, UnitsBeyondTheStatesCountAreNotCompared)
{
    ZRenderer::RenderState state(renderer);
    state.textureUnitCount = 1;
    state.texture2D[1] = true;
    renderer.SetRenderState(state);
    EXPECT_FALSE(IsTexture2DEnabledOn(GL_TEXTURE1));
}

TEST_F(RendererTest, ScissorIsSwitchedOnlyOnAChange)
{
    renderer.SetScissorEnabled(true);
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    glDisable(GL_SCISSOR_TEST);
    renderer.SetScissorEnabled(true);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    glEnable(GL_SCISSOR_TEST);
    renderer.SetScissorEnabled(false);
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
}

// Quads on a 16 x 16 grid of 4-pixel cells, each vertex list in the order
// bottom-left, bottom-right, top-left, top-right.
std::vector<GLfloat> GridQuads(int count)
{
    std::vector<GLfloat> vertices;
    for (int quad = 0; quad < count; ++quad) {
        GLfloat const x = static_cast<GLfloat>((quad % 16) * 4);
        GLfloat const y = static_cast<GLfloat>((quad / 16) * 4);
        for (GLfloat v : {x, y, x + 4, y, x, y + 4, x + 4, y + 4}) {
            vertices.push_back(v);
        }
    }
    return vertices;
}

TEST_F(RendererTest, BatchedQuadsGrowTheIndexListBeyondItsFirstHundred)
{
    UsePixelProjection();
    ZRenderer::RenderState state(renderer);
    state.vertexArray = true;
    renderer.SetRenderState(state);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);

    std::vector<GLfloat> const vertices = GridQuads(150);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    renderer.DrawQuads(0);
    EXPECT_EQ(PixelAt(1, 1), Pixel(0, 0, 0, 0));

    renderer.DrawQuads(150);
    // Quad 149 is cell (5, 9); quad 150 would be (6, 9) and is not drawn.
    for (auto [x, y] : {std::pair{21, 37}, std::pair{23, 39}, std::pair{1, 1}, std::pair{63, 33}}) {
        EXPECT_EQ(PixelAt(x, y), Pixel(0, 255, 0, 255)) << x << ", " << y;
    }
    EXPECT_EQ(PixelAt(25, 37), Pixel(0, 0, 0, 0));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, SingleQuadIsAFourVertexStrip)
{
    UsePixelProjection();
    TestSupport::DrawSolidQuad(renderer, TestSupport::Box(10, 10, 30, 20), Pixel(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(11, 11), Pixel(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(29, 19), Pixel(0, 0, 255, 255));
    EXPECT_EQ(PixelAt(31, 15), Pixel(0, 0, 0, 0));
}

TEST_F(RendererTest, BatchThatSixteenBitIndicesCannotReachIsRefused)
{
    EXPECT_THROW(renderer.DrawQuads(ZRenderer::Renderer::MaxQuadsPerDraw + 1), ZUtil::ArgumentException);
    EXPECT_THROW(renderer.DrawQuads(ZRenderer::Renderer::MaxQuadsPerDraw - 10, 11), ZUtil::ArgumentException);
    EXPECT_THROW(renderer.DrawQuads(-1, 2), ZUtil::ArgumentException);
}

// Counting reads back what GL will draw: the quads' window area under the
// current matrices, cut to the viewport and to the scissor box when it is on.
TEST_F(RendererTest, ARangeOfQuadsDrawsAloneAndCountsTheWindowPixelsItCovers)
{
    UsePixelProjection();
    ZRenderer::RenderState state(renderer);
    state.vertexArray = true;
    renderer.SetRenderState(state);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    // Three quads: 10 x 10 inside, 20 x 10 half past the right edge, and a
    // 10 x 10 one turned by 45 degrees (a diamond of the same area).
    GLfloat const vertices[] = {0, 0, 10, 0, 0, 10, 10, 10,     54, 20, 74, 20, 54, 30, 74, 30,
                                40, 33, 47, 40, 33, 40, 40, 47};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    renderer.SetStatsEnabled(true);
    renderer.DrawQuads(1, 2);
    EXPECT_EQ(PixelAt(5, 5), Pixel(0, 0, 0, 0)) << "quad 0 is not in the range";
    EXPECT_EQ(PixelAt(60, 25), Pixel(0, 255, 0, 255));
    EXPECT_EQ(PixelAt(40, 40), Pixel(0, 255, 0, 255));
    EXPECT_EQ(renderer.GetStats().drawCalls, 1u);
    EXPECT_EQ(renderer.GetStats().quads, 2u);
    EXPECT_NEAR(renderer.GetStats().pixels, 100.0 + 98.0, 0.01);

    renderer.ResetStats();
    glScissor(0, 0, 5, 64);
    renderer.SetScissorEnabled(true);
    renderer.DrawQuad();
    renderer.SetScissorEnabled(false);
    renderer.DrawQuad();
    renderer.SetStatsEnabled(false);
    renderer.DrawQuad();
    EXPECT_EQ(renderer.GetStats().drawCalls, 2u);
    EXPECT_NEAR(renderer.GetStats().pixels, 50.0 + 100.0, 0.01);
}

} // namespace

// Plain white modulating a texel gives the texel, so with savings on such a
// draw replaces; any tint, colour array or second texture keeps modulating,
// and the pixels are the same either way.
TEST_F(RendererTest, ATextureDrawnAtPlainWhiteReplacesAndAnythingElseModulates)
{
    UsePixelProjection();
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    GLubyte const texels[] = {200, 100, 50, 255, 10, 20, 30, 128, 0, 0, 0, 0, 255, 255, 255, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    GLfloat const vertices[] = {0, 0, 64, 0, 0, 64, 64, 64};
    GLfloat const coordinates[] = {0, 0, 1, 0, 0, 1, 1, 1};
    GLubyte const colours[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coordinates);
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);

    struct Case {
        char const* name;
        GLfloat colour[4];
        bool colourArray;
        bool secondUnit;
        GLint function;
    };
    Case const cases[] = {
        {"white", {1, 1, 1, 1}, false, false, GL_REPLACE},
        {"half alpha", {1, 1, 1, 0.5f}, false, false, GL_MODULATE},
        {"tinted", {1, 0.5f, 1, 1}, false, false, GL_MODULATE},
        {"colour array", {1, 1, 1, 1}, true, false, GL_MODULATE},
        {"second unit", {1, 1, 1, 1}, false, true, GL_MODULATE},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheSameFrameWithAndWithoutSavings([&](bool savings) {
            ZRenderer::RenderState state(renderer);
            state.vertexArray = true;
            state.blend = true;
            state.texture2D[0] = true;
            state.texture2D[1] = c.secondUnit;
            state.textureCoordArray[0] = true;
            state.colourArray = c.colourArray;
            renderer.SetRenderState(state);
            glActiveTexture(GL_TEXTURE1);
            glBindTexture(GL_TEXTURE_2D, c.secondUnit ? texture : 0);
            glActiveTexture(GL_TEXTURE0);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glColor4f(c.colour[0], c.colour[1], c.colour[2], c.colour[3]);
            renderer.DrawQuads(1);
            EXPECT_EQ(GetInteger(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
            GLint function = 0;
            glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &function);
            EXPECT_EQ(function, savings ? c.function : GL_MODULATE) << (savings ? "savings on" : "savings off");
        });
    }
    glDeleteTextures(1, &texture);
}

// The frame's clear with savings on is put off: the colour until the first
// draw (over the whole framebuffer even if that draw is scissored) or the
// frame's end, unless the caller says its draws cover every pixel; the depth
// until a draw tests depth. Under a scissor box, or with savings off, it
// clears at once as it always did.
TEST_F(RendererTest, TheFramesClearIsPutOffUntilADrawNeedsItAndLeftOutWhenAllIsCovered)
{
    UsePixelProjection();
    Pixel const stale(255, 0, 255, 255);
    Pixel const black(0, 0, 0, 0);
    Pixel const green(0, 255, 0, 255);
    auto const paintStale = [&] {
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    };

    paintStale();
    renderer.BeginFrame();
    EXPECT_EQ(PixelAt(5, 5), stale) << "the colour clear is not put off";
    renderer.EndFrame();
    EXPECT_EQ(PixelAt(5, 5), black) << "a frame with no draw is not cleared at its end";

    paintStale();
    renderer.BeginFrame();
    renderer.SkipColourClear();
    TestSupport::DrawSolidQuad(renderer, TestSupport::Box(0, 0, 10, 10), green);
    renderer.EndFrame();
    EXPECT_EQ(PixelAt(5, 5), green);
    EXPECT_EQ(PixelAt(30, 30), stale) << "a clear said to be covered is still made";

    paintStale();
    renderer.BeginFrame();
    glScissor(0, 0, 10, 10);
    renderer.SetScissorEnabled(true);
    TestSupport::DrawSolidQuad(renderer, TestSupport::Box(0, 0, 64, 64), green);
    EXPECT_EQ(PixelAt(5, 5), green);
    EXPECT_EQ(PixelAt(30, 30), black) << "the put-off clear is cut to the draw's scissor box";
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    renderer.EndFrame();

    // Begun under a scissor box, the frame clears only that box, at once.
    renderer.SetScissorEnabled(false);
    paintStale();
    renderer.SetScissorEnabled(true);
    renderer.BeginFrame();
    EXPECT_EQ(PixelAt(5, 5), black);
    EXPECT_EQ(PixelAt(30, 30), stale);
    renderer.SetScissorEnabled(false);
    renderer.EndFrame();

    // A depth-tested draw of the last frame left a near depth behind; the
    // first depth-tested draw of this frame must find it cleared.
    ZRenderer::RenderState depth(renderer);
    depth.vertexArray = true;
    depth.depthTest = true;
    GLfloat const nearQuad[] = {0, 0, 64, 0, 0, 64, 64, 64};
    renderer.BeginFrame();
    renderer.SetRenderState(depth);
    glDepthFunc(GL_LESS);
    glVertexPointer(2, GL_FLOAT, 0, nearQuad);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glTranslatef(0.0f, 0.0f, 0.9f); // nearer than the middle of the depth range
    renderer.DrawQuad();
    glLoadIdentity();
    renderer.EndFrame();
    renderer.BeginFrame();
    TestSupport::DrawSolidQuad(renderer, TestSupport::Box(0, 0, 64, 64), black); // tests no depth
    renderer.SetRenderState(depth);
    glVertexPointer(2, GL_FLOAT, 0, nearQuad);
    glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
    renderer.DrawQuad();
    renderer.EndFrame();
    EXPECT_EQ(PixelAt(5, 5), green) << "the depth buffer was not cleared before the draw that tests it";

    renderer.SetSavingsEnabled(false);
    paintStale();
    renderer.BeginFrame();
    EXPECT_EQ(PixelAt(5, 5), black) << "without savings the frame clears at once";
    renderer.SkipColourClear();
    renderer.EndFrame();
}

// With savings on, a draw blended by its own alpha at a colour of alpha 0 is
// left out: it would leave every pixel as it was. Anything that would still
// write (no blending, a blend that ignores alpha, a depth test, a colour
// array that brings its own alpha) draws it.
TEST_F(RendererTest, ADrawBlendedByItsOwnAlphaAtAlphaZeroIsLeftOutUnlessSomethingWouldStillWrite)
{
    UsePixelProjection();
    GLfloat const vertices[] = {0, 0, 64, 0, 0, 64, 64, 64};
    GLubyte const colours[16] = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
    struct Case {
        char const* name;
        bool blend;
        GLenum source, destination;
        bool depthTest, colourArray;
        bool leftOut;
    };
    Case const cases[] = {
        {"blended over", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, true},
        {"added", true, GL_SRC_ALPHA, GL_ONE, false, false, true},
        {"unblended", false, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, false, false},
        {"premultiplied", true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA, false, false, false},
        {"depth tested", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, true, false, false},
        {"colour array", true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, false, true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectTheSameFrameWithAndWithoutSavings([&](bool savings) {
            ZRenderer::RenderState state(renderer);
            state.vertexArray = true;
            state.blend = c.blend;
            state.depthTest = c.depthTest;
            state.colourArray = c.colourArray;
            renderer.SetRenderState(state);
            glBlendFunc(c.source, c.destination);
            glDepthFunc(GL_ALWAYS);
            glVertexPointer(2, GL_FLOAT, 0, vertices);
            glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours);
            glColor4f(0.0f, 0.0f, 1.0f, 0.0f);
            renderer.ResetStats();
            renderer.SetStatsEnabled(true);
            renderer.DrawQuads(1);
            renderer.DrawQuad();
            renderer.SetStatsEnabled(false);
            EXPECT_EQ(renderer.GetStats().drawCalls, savings && c.leftOut ? 0u : 2u) << (savings ? "savings on" : "off");
        });
    }
}

// A large array drawn under a scissor box need only send the quads that can
// reach it: left out, the others change no pixel, whatever the matrices do
// to them. A quad with a NaN corner is never left out.
TEST_F(RendererTest, QuadsThatCannotReachTheScissorBoxAreLeftOutWithTheSameImage)
{
    // Eight quads 8 wide side by side over the framebuffer, each its own colour, and one with a NaN.
    float const nan = std::nanf("");
    std::vector<GLfloat> vertices;
    std::vector<GLubyte> colours;
    std::vector<b2AABB> bounds;
    for (int i = 0; i <= 8; ++i) {
        float const x0 = i < 8 ? 8.0f * i : nan, x1 = 8.0f * i + 8.0f;
        for (float y : {0.0f, 64.0f}) {
            for (float x : {x0, x1}) {
                vertices.insert(vertices.end(), {x, y});
            }
        }
        for (int corner = 0; corner < 4; ++corner) {
            colours.insert(colours.end(), {GLubyte(30 * i), GLubyte(255 - 30 * i), GLubyte(i % 2 * 255), 255});
        }
        bounds.push_back(TestSupport::Box(x0, 0.0f, x1, 64.0f));
    }
    struct Case {
        char const* name;
        std::function<void()> matrices;
        bool scissor;
        std::vector<int> kept;
    };
    std::vector<Case> const cases = {
        {"pixels", [] {}, true, {2, 3, 8}},
        {"halved", [] { glScalef(0.5f, 1.0f, 1.0f); }, true, {4, 5, 6, 7, 8}},
        {"mirrored",
         [] {
             glTranslatef(64.0f, 0.0f, 0.0f);
             glScalef(-1.0f, 1.0f, 1.0f);
         },
         true,
         {4, 5, 8}},
        {"turned", [] { glRotatef(90.0f, 0.0f, 0.0f, 1.0f); }, true, {0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {"moved, viewport only", [] { glTranslatef(-40.0f, 0.0f, 0.0f); }, false, {4, 5, 6, 7, 8}},
    };
    ZRenderer::RenderState state(renderer);
    state.vertexArray = true;
    state.colourArray = true;
    renderer.SetRenderState(state);
    glVertexPointer(2, GL_FLOAT, 0, vertices.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        UsePixelProjection();
        c.matrices();
        glScissor(20, 0, 10, 64);
        renderer.SetScissorEnabled(c.scissor);
        std::vector<int> kept;
        ExpectTheSameFrameWithAndWithoutSavings([&](bool savings) {
            renderer.KeepQuadsWithin(0, 9, bounds, kept);
            for (int quad : kept) {
                renderer.DrawQuads(quad, 1);
            }
            if (savings) {
                EXPECT_EQ(kept, c.kept);
                for (int quad = 0; quad < 9; ++quad) {
                    bool const wanted = std::find(c.kept.begin(), c.kept.end(), quad) != c.kept.end();
                    EXPECT_EQ(renderer.Reaches(bounds[static_cast<std::size_t>(quad)]), wanted) << "quad " << quad;
                }
            } else {
                EXPECT_EQ(kept.size(), 9u) << "savings off sends every quad";
            }
        });
        renderer.KeepQuadsWithin(2, 3, bounds, kept);
        EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), [](int quad) { return quad >= 2 && quad < 5; }));
        renderer.SetScissorEnabled(false);
    }
    // Bounds that do not reach the range keep every quad.
    std::vector<int> kept;
    renderer.KeepQuadsWithin(5, 6, bounds, kept);
    EXPECT_EQ(kept, (std::vector<int>{5, 6, 7, 8, 9, 10}));
}
