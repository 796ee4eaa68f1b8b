/*
 * Draws a known picture into off-screen contexts and reads it back, to check the kind of context
 * made, the order of the rows and the size after a resize. GL calls act on whichever context is
 * current, so each drawing test makes its context or view current before the first of them. The
 * failure test asks for an impossible size and checks the words of the error.
 */
#include "shell/headless/HeadlessGLContext.h"

#include "engine/renderer/CurrentGL.h"
#include "shell/headless/HeadlessGLView.h"
#include "support/GLTest.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// Blue everywhere, then red through a one-row scissor: glClear obeys the scissor box. The scissor
// is switched off again, or later clears would reach that row only.
void FillBottomRowRed(int width)
{
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width, 1);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

TEST(HeadlessGLContext, EachKindGivesTheContextAskedForWhosePixelsReadBackBottomRowFirst)
{
    for (App::GLContextKind const kind : App::HeadlessContextKinds) {
        SCOPED_TRACE(App::NameOf(kind));
        // Skips this kind alone where the machine has no OpenGL ES 1.1; the loop goes on with the
        // others.
        if (kind == App::GLContextKind::OpenGLES1 && TestSupport::OpenGLES1Refusal()) {
            std::cout << "Not checked: " << *TestSupport::OpenGLES1Refusal() << std::endl;
            continue;
        }
        App::HeadlessGLContext context(8, 4, kind);
        EXPECT_EQ(context.GetKind(), kind);
        std::string const version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
        if (kind == App::GLContextKind::OpenGLES1) {
            // rfind from position 0 is a test of the prefix, as the driver's own text may follow.
            EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
        } else {
            EXPECT_TRUE(ZRenderer::IsDesktopGLCurrent()) << version;
        }
        FillBottomRowRed(8);

        auto const pixels = context.ReadPixels();
        ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
        EXPECT_EQ(pixels[0], 255); // first row: red
        EXPECT_EQ(pixels[2], 0);
        // A row is 8 * 4 = 32 bytes, so byte 34 is the blue of the second row's first pixel.
        EXPECT_EQ(pixels[8 * 4 + 2], 255); // second row: blue
        EXPECT_EQ(pixels[pixels.size() - 1], 255);
    }
}

// Headless runs draw as a window does, with desktop OpenGL, which every Mesa
// makes: Debian 13's makes no OpenGL ES 1.1 context at all.
TEST(HeadlessGLContext, AHeadlessRunDrawsWithDesktopOpenGLAsAWindowDoes)
{
    App::HeadlessGLView view(8, 4);
    view.SetCurrent();
    EXPECT_EQ(view.GetKind(), App::GLContextKind::DesktopCompatibility);
    EXPECT_TRUE(ZRenderer::IsDesktopGLCurrent()) << reinterpret_cast<char const*>(glGetString(GL_VERSION));
    view.ReleaseCurrent();
}

// Where no kind can be made (here: a pbuffer of a negative size, which EGL
// refuses for each), the error names each kind tried, EGL's reason, and what
// to install.
TEST(HeadlessGLContext, WhereNoContextCanBeMadeTheErrorNamesEachKindTriedAndWhatToInstall)
{
    try {
        App::MakeHeadlessGLContext(-1, -1);
        FAIL() << "a pbuffer of a negative size was made";
    } catch (ZUtil::OpenGLESException const& error) {
        std::string const message = error.what();
        EXPECT_NE(message.find("desktop OpenGL (compatibility profile): EGL: "), std::string::npos) << message;
        EXPECT_NE(message.find("OpenGL ES 1.1: EGL: "), std::string::npos) << message;
        EXPECT_NE(message.find("libegl-mesa0"), std::string::npos) << message;
    }
}

TEST(HeadlessGLContext, ResizeReplacesTheSurfaceAndKeepsTheContextCurrent)
{
    App::HeadlessGLContext context(8, 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // A generated name counts as a texture only once it has been bound; without this glIsTexture
    // would say no even before the resize.
    glBindTexture(GL_TEXTURE_2D, texture);

    context.Resize(16, 10);
    EXPECT_EQ(context.GetWidth(), 16);
    EXPECT_EQ(context.GetHeight(), 10);
    EXPECT_TRUE(glIsTexture(texture)) << "the context's objects must survive a resize";
    FillBottomRowRed(16);
    auto const pixels = context.ReadPixels();
    ASSERT_EQ(pixels.size(), 16u * 10u * 4u);
    // The first row's last pixel, beyond the old width of 8: red here shows that drawing reaches
    // the new surface's full width.
    EXPECT_EQ(pixels[15 * 4], 255);
    glDeleteTextures(1, &texture);
}

} // namespace
