#include "shell/window/SDLGLView.h"

#include "shell/window/SDLWindowForms.h"
#include "shell/window/WindowFit.h"

#include <bitset>
#include <string>

namespace App {

namespace {

// The kind SDL was last asked for.
GLContextKind AskedKind()
{
    int profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    return profile == SDL_GL_CONTEXT_PROFILE_ES ? GLContextKind::OpenGLES1 : GLContextKind::DesktopCompatibility;
}

// The bits of a channel's mask.
int Bits(Uint32 mask) { return static_cast<int>(std::bitset<32>(mask).count()); }

} // namespace

void SDLGLView::SetContextAttributes(GLContextKind kind)
{
    bool const desktop = kind == GLContextKind::DesktopCompatibility;
    // Desktop OpenGL through EGL as OpenGL ES is, not GLX: the drawing window
    // makes its surface with EGL.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_FORCE_EGL, "1", SDL_HINT_OVERRIDE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        desktop ? SDL_GL_CONTEXT_PROFILE_COMPATIBILITY : SDL_GL_CONTEXT_PROFILE_ES);
    // 2.1 asks for no more than the fixed-function calls need; the driver
    // gives its newest compatibility profile.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, desktop ? 2 : 1);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
    // The colour sizes of the display's own pixels (8 bits a channel where
    // they are not known), and no alpha: the game keeps none in the window.
    // Asked for more than its display has (alpha on a 16-bit display, as
    // some VNC servers give), the window could not be made.
    SDL_DisplayMode mode{};
    int bitsPerPixel = 0;
    Uint32 red = 0;
    Uint32 green = 0;
    Uint32 blue = 0;
    Uint32 alpha = 0;
    bool const known = SDL_GetDesktopDisplayMode(WindowDisplay, &mode) == 0 &&
                       SDL_PixelFormatEnumToMasks(mode.format, &bitsPerPixel, &red, &green, &blue, &alpha) == SDL_TRUE &&
                       red != 0 && green != 0 && blue != 0;
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, known ? Bits(red) : 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, known ? Bits(green) : 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, known ? Bits(blue) : 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

SDLGLView::SDLGLView(SDL_Window* window)
    : m_Window(window), m_Kind(AskedKind()), m_Context(SDL_GL_CreateContext(window))
{
    if (m_Context == nullptr) {
        ThrowSDLFailure(std::string("creating an ") + NameOf(m_Kind) + " context");
    }
    try {
        m_Drawing = MakeWindowDrawing(m_Window, m_Kind);
    } catch (...) {
        SDL_GL_MakeCurrent(m_Window, nullptr);
        SDL_GL_DeleteContext(m_Context);
        throw;
    }
    SDL_GL_MakeCurrent(m_Window, nullptr);
}

SDLGLView::~SDLGLView()
{
    m_Drawing.reset();
    SDL_GL_DeleteContext(m_Context);
}

void SDLGLView::SetCurrent() { m_Drawing->MakeCurrent(m_Context); }

void SDLGLView::ReleaseCurrent() { m_Drawing->Release(); }

bool SDLGLView::Present() { return m_Drawing->Present(); }

void SDLGLView::CreateFramebuffer(int& width, int& height)
{
    SDL_GL_GetDrawableSize(m_Window, &width, &height);
    DrawnArea const area = m_Drawing->Fit(width, height);
    SetOrigin(area.x, area.y);
    width = area.width;
    height = area.height;
}

} // namespace App
