#include "support/GLTest.h"

#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"

#include <GLES/gl.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

namespace TestSupport {

void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    if (!file) {
        throw std::runtime_error("cannot write " + path);
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng failed writing " + path);
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::size_t const stride = static_cast<std::size_t>(width) * 4;
    for (int row = height - 1; row >= 0; --row) {
        png_write_row(png, bottomUpRgba.data() + static_cast<std::size_t>(row) * stride);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
}

void DrawSolidQuad(ZRenderer::Renderer& renderer, b2AABB const& box, Pixel colour)
{
    ZRenderer::RenderState state(renderer);
    state.vertexArray = true;
    renderer.SetRenderState(state);
    GLfloat const vertices[] = {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.lowerBound.y,
                                box.lowerBound.x, box.upperBound.y, box.upperBound.x, box.upperBound.y};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
    renderer.DrawQuad();
}

GLTest::GLTest() : m_Context(Width, Height)
{
    // A new pbuffer's contents are undefined (the driver may hand back the
    // memory of an earlier one), so every test starts from a cleared one.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void GLTest::TearDown()
{
    if (!HasFailure()) {
        return;
    }
    auto const* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path const folder = std::filesystem::path(RUX_BINARY_DIR) / "test-images";
    std::filesystem::create_directories(folder);
    std::string name = std::string(test->test_suite_name()) + "." + test->name() + ".png";
    for (char& c : name) {
        if (c == '/') {
            c = '_';
        }
    }
    std::string const path = (folder / name).string();
    WritePng(path, m_Context.GetWidth(), m_Context.GetHeight(), m_Context.ReadPixels());
    std::cout << "Framebuffer of the failed test written to " << path << std::endl;
}

Pixel GLTest::PixelAt(int x, int y) const
{
    std::uint8_t rgba[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    return Pixel(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void GLTest::UsePixelProjection()
{
    glViewport(0, 0, m_Context.GetWidth(), m_Context.GetHeight());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, static_cast<float>(m_Context.GetWidth()), 0.0f, static_cast<float>(m_Context.GetHeight()), -100.0f,
             100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace TestSupport

namespace ZUtil {
void PrintTo(Colour<std::uint8_t> const& colour, std::ostream* out)
{
    *out << "rgba(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a) << ")";
}
} // namespace ZUtil
