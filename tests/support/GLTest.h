#pragma once

#include "shell/headless/HeadlessGLContext.h"
#include "util/Colour.h"

#include <box2d/box2d.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace ZRenderer {
class Renderer;
}

namespace TestSupport {

using Pixel = ZUtil::Colour<std::uint8_t>;

inline b2AABB Box(float x0, float y0, float x1, float y1)
{
    b2AABB box;
    box.lowerBound.Set(x0, y0);
    box.upperBound.Set(x1, y1);
    return box;
}

// Fills the box with one colour through the renderer: vertex array only.
void DrawSolidQuad(ZRenderer::Renderer& renderer, b2AABB const& box, Pixel colour);

// Saves RGBA pixels (rows bottom-up, as GL reads them) as a PNG with the top
// row first. Throws std::runtime_error when the file cannot be written.
void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba);

// The kind of context the GL tests draw with: desktop OpenGL's compatibility
// profile, as windows and headless runs draw, unless RUX_TEST_GL_CONTEXT is
// "es" (the suite runs the renderer's tests once more on OpenGL ES 1.1, the
// kind taken where an EGL has no desktop OpenGL).
App::GLContextKind TestedContextKind();

// Why this machine's EGL makes no OpenGL ES 1.1 context (Debian 13's Mesa and
// later make none), or nothing where it makes one. A test of that kind skips
// with the reason: there is nothing to draw it on.
std::optional<std::string> OpenGLES1Refusal();

// A fixture with a current headless context of that kind whose framebuffer
// starts cleared to transparent black. When a test fails, the framebuffer is
// written as a PNG under the build folder and the path is printed, so a
// person can look at what was drawn.
class GLTest : public ::testing::Test {
protected:
    static constexpr int Width = 64;
    static constexpr int Height = 64;

    explicit GLTest(App::GLContextKind kind = TestedContextKind());
    void TearDown() override;

    App::HeadlessGLContext& Context() { return m_Context; }
    // The framebuffer's pixel at (x, y), origin lower left.
    Pixel PixelAt(int x, int y) const;
    // Sets up a pixel-exact projection over the framebuffer (origin lower left).
    void UsePixelProjection();

private:
    App::HeadlessGLContext m_Context;
};

} // namespace TestSupport

namespace ZUtil {
// Readable pixels in test failure messages.
void PrintTo(Colour<std::uint8_t> const& colour, std::ostream* out);
} // namespace ZUtil
