/*
 * Makes an OpenGL or OpenGL ES context that draws into an off-screen pbuffer, with no window
 * system. Construction goes display, configuration, context, surface, and then makes the context
 * current; each step needs the results of those before it and throws when EGL refuses. Resizing
 * swaps only the surface, so the context and its GL objects live on. The factory at the end tries
 * several kinds of context in the caller's order.
 */
#include "shell/headless/HeadlessGLContext.h"

#include "shell/view/EGLFailure.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <EGL/eglext.h>
#include <GLES/gl.h>

#include <string>

namespace App {

namespace {

[[noreturn]] void Fail(std::string const& step) { ThrowEGLFailure(step); }

EGLDisplay OpenSurfacelessDisplay()
{
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) {
        Fail("opening the surfaceless display");
    }
    if (eglInitialize(display, nullptr, nullptr) != EGL_TRUE) {
        Fail("initialising the display");
    }
    return display;
}

EGLConfig ChooseConfig(EGLDisplay display, GLContextKind kind)
{
    EGLint const api = kind == GLContextKind::DesktopCompatibility ? EGL_OPENGL_BIT : EGL_OPENGL_ES_BIT;
    // The sizes are minimums, so a configuration may have more than was asked for. Finding no
    // match is no EGL error: the call succeeds with a count of 0, hence the second test below.
    EGLint const attributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, api,
                                 EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                 EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                 EGL_DEPTH_SIZE,   16,              EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, attributes, &config, 1, &count) != EGL_TRUE || count < 1) {
        Fail(std::string("choosing a pbuffer configuration for ") + NameOf(kind));
    }
    return config;
}

EGLContext CreateContext(EGLDisplay display, EGLConfig config, GLContextKind kind)
{
    bool const desktop = kind == GLContextKind::DesktopCompatibility;
    // eglCreateContext makes a context for the API bound to the calling thread, so this has to
    // come first. The bound API also decides which attribute list is valid: OpenGL 2.1 takes the
    // version and profile, OpenGL ES 1 the client version.
    if (eglBindAPI(desktop ? EGL_OPENGL_API : EGL_OPENGL_ES_API) != EGL_TRUE) {
        Fail(desktop ? "binding OpenGL" : "binding OpenGL ES");
    }
    EGLint const es[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLint const compatibility[] = {EGL_CONTEXT_MAJOR_VERSION,
                                    2,
                                    EGL_CONTEXT_MINOR_VERSION,
                                    1,
                                    EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                    EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                    EGL_NONE};
    EGLContext const context = eglCreateContext(display, config, EGL_NO_CONTEXT, desktop ? compatibility : es);
    if (context == EGL_NO_CONTEXT) {
        Fail(std::string("creating an ") + NameOf(kind) + " context");
    }
    return context;
}

} // namespace

HeadlessGLContext::HeadlessGLContext(int width, int height, GLContextKind kind) : m_Kind(kind)
{
    // The display is shared by every context of the process and never
    // terminated: terminating it would pull the ground from under others.
    m_Display = OpenSurfacelessDisplay();
    m_Config = ChooseConfig(m_Display, kind);
    m_Context = CreateContext(m_Display, m_Config, kind);
    try {
        CreateSurface(width, height);
        MakeCurrent();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the context is
        // destroyed here by hand. There is a surface only if making it current was the step that
        // failed.
        if (m_Surface != EGL_NO_SURFACE) {
            eglDestroySurface(m_Display, m_Surface);
        }
        eglDestroyContext(m_Display, m_Context);
        throw;
    }
}

HeadlessGLContext::~HeadlessGLContext()
{
    // EGL puts off destroying a context or surface that is still current, so it is released first.
    // If another context is current on this thread, it is left so.
    ReleaseCurrent();
    eglDestroySurface(m_Display, m_Surface);
    eglDestroyContext(m_Display, m_Context);
}

void HeadlessGLContext::CreateSurface(int width, int height)
{
    EGLint const attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(m_Display, m_Config, attributes);
    if (surface == EGL_NO_SURFACE) {
        Fail("creating a " + std::to_string(width) + "x" + std::to_string(height) + " pbuffer");
    }
    // The members change only once the new surface exists, so after a failure they still describe
    // the old one.
    m_Surface = surface;
    m_Width = width;
    m_Height = height;
}

void HeadlessGLContext::MakeCurrent()
{
    if (eglMakeCurrent(m_Display, m_Surface, m_Surface, m_Context) != EGL_TRUE) {
        Fail("making the context current");
    }
}

void HeadlessGLContext::ReleaseCurrent()
{
    if (eglGetCurrentContext() == m_Context) {
        eglMakeCurrent(m_Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void HeadlessGLContext::Resize(int width, int height)
{
    EGLSurface const old = m_Surface;
    // The new surface is made and bound while the old one still exists; by the time the old one is
    // destroyed, it is no longer current.
    CreateSurface(width, height);
    MakeCurrent();
    eglDestroySurface(m_Display, old);
}

std::vector<std::uint8_t> HeadlessGLContext::ReadPixels() const
{
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_Width) * static_cast<std::size_t>(m_Height) * 4);
    // The buffer has no room for padding between rows. With an alignment of 8, a row of 3 pixels
    // would take 16 bytes instead of 12. The pixels come from whatever context is current, bottom
    // row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

std::unique_ptr<HeadlessGLContext> MakeHeadlessGLContext(int width, int height, std::span<GLContextKind const> kinds)
{
    std::string refusals;
    // The first kind that works is returned, and the log tells of it only if an earlier one was
    // refused. An OpenGLESException moves on to the next kind; other exceptions leave the loop.
    // The refusals gather as "kind: reason; kind: reason" for the log or the final error.
    for (GLContextKind const kind : kinds) {
        try {
            auto context = std::make_unique<HeadlessGLContext>(width, height, kind);
            if (!refusals.empty()) {
                ZUtil::Log("No off-screen " + std::string(NameOf(kinds.front())) + " context (" + refusals +
                           "): the game draws with " + NameOf(kind) + ".");
            }
            return context;
        } catch (ZUtil::OpenGLESException const& error) {
            refusals += (refusals.empty() ? "" : "; ") + std::string(NameOf(kind)) + ": " + ZUtil::MessageOf(error);
        }
    }
    throw ZUtil::OpenGLESException("tried " + refusals +
                                   ". Mesa's EGL and OpenGL drivers make one on any machine (Debian: libegl-mesa0, "
                                   "libgl1-mesa-dri, libglx-mesa0)");
}

} // namespace App
