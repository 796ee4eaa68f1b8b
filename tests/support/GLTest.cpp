/*
 * Gives GL tests a small headless framebuffer to draw into, read back and save. The constructor
 * makes the context and clears it; a test then sets a projection, draws and reads single pixels,
 * and teardown saves the picture when the test failed. An environment variable picks the kind of
 * context, and a global test environment, registered as the program's statics are initialised,
 * checks that kind before the tests run.
 */
#include "support/GLTest.h"

#include "engine/renderer/Ortho.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "shell/files/PngWriter.h"

#include <GLES/gl.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace TestSupport {

void WritePng(std::string const& path, int width, int height, std::vector<std::uint8_t> const& bottomUpRgba)
{
    App::WritePng(path, width, height, bottomUpRgba);
}

void DrawSolidQuad(ZRenderer::Renderer& renderer, b2AABB const& box, Pixel colour)
{
    ZRenderer::RenderState state(renderer);
    state.vertexArray = true;
    renderer.SetRenderState(state);
    // The corners go lower left, lower right, upper left, upper right: the order of a triangle
    // strip, not of a walk round the edge.
    GLfloat const vertices[] = {box.lowerBound.x, box.lowerBound.y, box.upperBound.x, box.lowerBound.y,
                                box.lowerBound.x, box.upperBound.y, box.upperBound.x, box.upperBound.y};
    // GL keeps the pointer, not a copy, so the draw has to come before this local array goes out
    // of scope.
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glColor4ub(colour.r, colour.g, colour.b, colour.a);
    renderer.DrawQuad();
}

App::GLContextKind TestedContextKind()
{
    char const* const kind = std::getenv("RUX_TEST_GL_CONTEXT");
    // The match is exact: unset, empty or "ES" all give the desktop kind.
    return kind != nullptr && std::string(kind) == "es" ? App::GLContextKind::OpenGLES1
                                                       : App::GLContextKind::DesktopCompatibility;
}

std::optional<std::string> OpenGLES1Refusal()
{
    // The lambda runs on the first call and its answer is kept for the whole process, so later
    // callers make no further trial context. The trial context is destroyed as the try block ends.
    static std::optional<std::string> const refusal = []() -> std::optional<std::string> {
        try {
            App::HeadlessGLContext const context(1, 1, App::GLContextKind::OpenGLES1);
        } catch (std::exception const& error) {
            return "this machine's EGL makes no OpenGL ES 1.1 context (" + std::string(error.what()) + ")";
        }
        return std::nullopt;
    }();
    return refusal;
}

namespace {

// The run of a program's tests on OpenGL ES 1.1 is skipped whole where EGL
// makes no such context, saying why, rather than failing every test.
class OpenGLES1Environment final : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (TestedContextKind() != App::GLContextKind::OpenGLES1) {
            return;
        }
        if (std::optional<std::string> const refusal = OpenGLES1Refusal()) {
            GTEST_SKIP() << *refusal;
        }
    }
};

[[maybe_unused]] ::testing::Environment* const openGLES1Environment =
    ::testing::AddGlobalTestEnvironment(new OpenGLES1Environment);

} // namespace

GLTest::GLTest(App::GLContextKind kind) : m_Context(Width, Height, kind)
{
    // A new pbuffer's contents are undefined (the driver may hand back the
    // memory of an earlier one), so every test starts from a cleared one.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepthf(1.0f); // desktop OpenGL has it too, since 4.1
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
    // Parameterised tests have slashes in their names, which would be taken as folders that do not
    // exist: "Sizes/Quad.Fills/2.png" becomes "Sizes_Quad.Fills_2.png".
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
    // Zeroed so that a read GL rejects gives transparent black, not stray bytes.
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
    // One unit is one pixel, so a box from 8 to 16 covers the pixel centres 8.5 to 15.5 and
    // PixelAt finds it at 8 to 15. The identity is loaded first because this call multiplies the
    // current matrix.
    ZRenderer::MultiplyByOrtho(0.0f, static_cast<float>(m_Context.GetWidth()), 0.0f,
                               static_cast<float>(m_Context.GetHeight()), -100.0f, 100.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

} // namespace TestSupport

namespace ZUtil {
// It stands in the colour's own namespace so that GoogleTest finds it by argument lookup. The
// casts matter: a std::uint8_t would print as a character.
void PrintTo(Colour<std::uint8_t> const& colour, std::ostream* out)
{
    *out << "rgba(" << int(colour.r) << ", " << int(colour.g) << ", " << int(colour.b) << ", " << int(colour.a) << ")";
}
} // namespace ZUtil
