#include "shell/window/x11/X11DrawingWindow.h"

#include "shell/view/EGLFailure.h"
#include "shell/window/DisplayLossEnding.h"
#include "shell/window/x11/WindowVisual.h"
#include "shell/window/x11/X11ErrorLog.h"
#include "shell/window/x11/X11WindowInfo.h"
#include "shell/window/x11/X11WindowWatch.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace App {

namespace {

bool HasExtension(char const* name)
{
    auto const* listed = reinterpret_cast<char const*>(glGetString(GL_EXTENSIONS));
    if (listed == nullptr) {
        return false;
    }
    std::size_t const length = std::strlen(name);
    for (char const* at = std::strstr(listed, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if ((at == listed || at[-1] == ' ') && (at[length] == ' ' || at[length] == '\0')) {
            return true;
        }
    }
    return false;
}

// The widest and tallest surface the current context draws in whole: its
// largest viewport, and its largest renderbuffer where it has them (OpenGL
// ES names them by an extension of its own, desktop OpenGL by others).
void CutToTheGL(DrawingLimits& limits)
{
    GLint viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    if (viewport[0] > 0 && viewport[1] > 0) {
        limits.maxWidth = std::min(limits.maxWidth, static_cast<int>(viewport[0]));
        limits.maxHeight = std::min(limits.maxHeight, static_cast<int>(viewport[1]));
    }
    if (HasExtension("GL_OES_framebuffer_object") || HasExtension("GL_ARB_framebuffer_object") ||
        HasExtension("GL_EXT_framebuffer_object")) {
        GLint renderbuffer = 0;
        glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &renderbuffer);
        if (renderbuffer > 0) {
            limits.maxWidth = std::min(limits.maxWidth, static_cast<int>(renderbuffer));
            limits.maxHeight = std::min(limits.maxHeight, static_cast<int>(renderbuffer));
        }
    }
}

// The X server's: a frame goes to it as images of whole rows, each in a
// request of at most the server's largest length (4-byte units), whose
// header takes 28 bytes with the big requests' length; a pixel takes at most
// 4 bytes.
void CutToTheServer(Display* display, DrawingLimits& limits)
{
    long units = XExtendedMaxRequestSize(display);
    if (units == 0) {
        units = XMaxRequestSize(display);
    }
    long const row = (units * 4 - 28) / 4;
    if (row >= 1 && row < limits.maxWidth) {
        limits.maxWidth = static_cast<int>(row);
    }
}

// A swap that failed in EGL's words.
std::string SwapFailure(EGLint error)
{
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", static_cast<unsigned>(error));
    return std::string("its swap failed with EGL error ") + code;
}

} // namespace

std::unique_ptr<X11DrawingWindow> X11DrawingWindow::Make(SDL_Window* window, EGLSwapFunction swap)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info || eglGetCurrentContext() == EGL_NO_CONTEXT) {
        return nullptr;
    }
    // X draws in signed 16-bit coordinates.
    DrawingLimits limits{SHRT_MAX, SHRT_MAX, MaxPixels};
    CutToTheGL(limits);
    CutToTheServer(info->info.x11.display, limits);
    std::unique_ptr<X11DrawingWindow> drawing(
        new X11DrawingWindow(info->info.x11.display, info->info.x11.window, limits, swap));
    int width = 0;
    int height = 0;
    SDL_GL_GetDrawableSize(window, &width, &height);
    drawing->MakeSurface(width, height);
    return drawing;
}

X11DrawingWindow::X11DrawingWindow(Display* display, Window outer, DrawingLimits const& limits,
                                   EGLSwapFunction swap)
    : m_Display(display), m_Outer(outer), m_Limits(limits), m_Swap(swap)
{
}

void X11DrawingWindow::MakeSurface(int width, int height)
{
    m_EglDisplay = eglGetCurrentDisplay();
    // Black around the drawing: 0 is black in the true-colour visuals GL
    // draws for. The inner window has the game window's visual and colours.
    XSetWindowBackground(m_Display, m_Outer, 0);
    m_Area = FitDrawnArea(width, height, m_Limits);
    Take(MakePicture());
}

X11DrawingWindow::Picture X11DrawingWindow::MakePicture()
{
    std::optional<EGLConfig> const config = CurrentContextConfig();
    if (!config) {
        ThrowEGLFailure("finding the configuration of the window's context");
    }
    Picture made = MakeInnerWindow();
    // Mesa crashes making a surface for a window that is not there, so the
    // window is asked after first. Another client could still destroy it
    // between that answer and the GL's own requests: it would have to find
    // the new window and name it within those moments, which freeing what
    // the game holds never does. Holding the server (XGrabServer) through
    // the GL's calls would close that gap, but would stop every client of the
    // display meanwhile, and for good with a GL that talks to the server on
    // a connection of its own.
    made.surface = eglCreateWindowSurface(m_EglDisplay, *config, static_cast<EGLNativeWindowType>(made.window), nullptr);
    if (made.surface == EGL_NO_SURFACE) {
        XDestroyWindow(m_Display, made.window);
        XFreeColormap(m_Display, made.colormap);
        ThrowEGLFailure("making the window's surface");
    }
    return made;
}

X11DrawingWindow::Picture X11DrawingWindow::MakeInnerWindow()
{
    // The game's window's visual and depth, as the GL draws for them; and a
    // colormap of its own, since any client may free the game's window's
    // (a window made with its parent's colormap when that is gone is refused).
    XWindowAttributes outer{};
    if (XGetWindowAttributes(m_Display, m_Outer, &outer) == 0) {
        throw ZUtil::OpenGLESException("the game's picture could not be shown: the game's window is gone");
    }
    Picture made;
    made.colormap = XCreateColormap(m_Display, m_Outer, outer.visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = made.colormap;
    attributes.border_pixel = 0;
    made.window = XCreateWindow(m_Display, m_Outer, m_Area.x, m_Area.y,
                                static_cast<unsigned>(std::max(m_Area.width, 1)),
                                static_cast<unsigned>(std::max(m_Area.height, 1)), 0, outer.depth, InputOutput,
                                outer.visual, CWColormap | CWBorderPixel, &attributes);
    // Told when its picture is lost: a paused game draws it again.
    XSelectInput(m_Display, made.window, ExposureMask);
    XMapWindow(m_Display, made.window);
    // A round trip: the making's refusal, if any, has reached the error
    // handler, which says what it was.
    XWindowAttributes inner{};
    if (XGetWindowAttributes(m_Display, made.window, &inner) == 0) {
        XFreeColormap(m_Display, made.colormap);
        throw ZUtil::OpenGLESException("the game's picture could not be shown: the X server made no window for it");
    }
    return made;
}

void X11DrawingWindow::Take(Picture picture)
{
    SetX11PictureResources({picture.window, picture.colormap});
    m_RefusedSeen = CountX11RefusedPictures();
    Window const oldWindow = std::exchange(m_Inner, picture.window);
    Colormap const oldColormap = std::exchange(m_Colormap, picture.colormap);
    EGLSurface const oldSurface = std::exchange(m_Surface, picture.surface);
    if (oldSurface != EGL_NO_SURFACE) {
        MakeCurrent(eglGetCurrentContext());
        eglDestroySurface(m_EglDisplay, oldSurface);
        XDestroyWindow(m_Display, oldWindow);
        XFreeColormap(m_Display, oldColormap);
    }
}

bool X11DrawingWindow::IsOuterWindowThere() const
{
    XWindowAttributes outer{};
    return XGetWindowAttributes(m_Display, m_Outer, &outer) != 0 && !IsX11WindowLost();
}

// The inner window goes with the game's window, which is closed next (and
// may be gone already, destroyed from outside).
X11DrawingWindow::~X11DrawingWindow()
{
    // The process may be ending on the display's loss, from another thread:
    // nothing may wait on the dead connection.
    if (!IsDisplayLost() && m_Surface != EGL_NO_SURFACE) {
        eglDestroySurface(m_EglDisplay, m_Surface);
    }
}

void X11DrawingWindow::MakeCurrent(EGLContext context)
{
    if (eglMakeCurrent(m_EglDisplay, m_Surface, m_Surface, context) != EGL_TRUE) {
        ThrowEGLFailure("making the context current");
    }
    // The frame clock paces the game; a swap that waits for the display
    // would pace it twice.
    eglSwapInterval(m_EglDisplay, 0);
}

void X11DrawingWindow::Release() { eglMakeCurrent(m_EglDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }

bool X11DrawingWindow::Present()
{
    bool const swapped = m_Swap(m_EglDisplay, m_Surface) == EGL_TRUE;
    EGLint const swapError = swapped ? EGL_SUCCESS : eglGetError();
    std::uint64_t const refused = CountX11RefusedPictures();
    bool const refusedNow = std::exchange(m_RefusedSeen, refused) != refused;
    SwapCheck::Verdict const verdict = m_SwapCheck.Judge(swapped, refusedNow);
    if (verdict == SwapCheck::Verdict::Shown) {
        return true;
    }
    // Destroyed from outside, the game's window takes the inner one with it,
    // and none can be made in it: the window watch, told so by the refusal
    // of this query, quits the game.
    if (!IsOuterWindowThere()) {
        return false;
    }
    std::string const why = swapped ? "the X server refused it: " + GetX11RefusedPictures().lastError
                                    : SwapFailure(swapError);
    if (verdict == SwapCheck::Verdict::GiveUp) {
        throw ZUtil::OpenGLESException("the game's picture could not be shown, in " +
                                       std::to_string(SwapCheck::NewSurfacesBeforeGivingUp) +
                                       " new window surfaces one after another (" + why + ")");
    }
    ZUtil::Log("The game's picture was not shown (" + why + "): the game draws into a new window surface.");
    Take(MakePicture());
    return false;
}

DrawnArea X11DrawingWindow::Fit(int width, int height)
{
    DrawnArea const fitted = FitDrawnArea(width, height, m_Limits);
    if (fitted.width > 0 && fitted != m_Area) {
        XMoveResizeWindow(m_Display, m_Inner, fitted.x, fitted.y, static_cast<unsigned>(fitted.width),
                          static_cast<unsigned>(fitted.height));
        XFlush(m_Display);
        m_Area = fitted;
    }
    return m_Area;
}

} // namespace App
