#include "shell/headless/HeadlessGLContext.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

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

TEST(HeadlessGLContext, GivesAnOpenGLES11ContextWhosePixelsReadBackBottomRowFirst)
{
    App::HeadlessGLContext context(8, 4);
    std::string const version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
    EXPECT_EQ(version.rfind("OpenGL ES-CM 1.1", 0), 0u) << version;
    FillBottomRowRed(8);

    auto const pixels = context.ReadPixels();
    ASSERT_EQ(pixels.size(), 8u * 4u * 4u);
    EXPECT_EQ(pixels[0], 255);             // first row: red
    EXPECT_EQ(pixels[2], 0);
    EXPECT_EQ(pixels[8 * 4 + 2], 255);     // second row: blue
    EXPECT_EQ(pixels[pixels.size() - 1], 255);
}

TEST(HeadlessGLContext, ResizeReplacesTheSurfaceAndKeepsTheContextCurrent)
{
    App::HeadlessGLContext context(8, 4);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);

    context.Resize(16, 10);
    EXPECT_EQ(context.GetWidth(), 16);
    EXPECT_EQ(context.GetHeight(), 10);
    EXPECT_TRUE(glIsTexture(texture)) << "the context's objects must survive a resize";
    FillBottomRowRed(16);
    auto const pixels = context.ReadPixels();
    ASSERT_EQ(pixels.size(), 16u * 10u * 4u);
    EXPECT_EQ(pixels[15 * 4], 255);
    glDeleteTextures(1, &texture);
}

} // namespace
