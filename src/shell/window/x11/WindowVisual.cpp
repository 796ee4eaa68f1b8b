/*
 * Compares the X visual the current EGL context draws for with the one the window was made in. The
 * context leads to its configuration, the configuration to its visual, and Xlib tells the
 * window's. A step that fails gives none, so none means either that the two agree or that they
 * could not be compared.
 */
#include "shell/window/x11/WindowVisual.h"

#include "shell/window/x11/X11WindowInfo.h"

#include <EGL/egl.h>

namespace App {

namespace {

// The X visual the current EGL context's configuration draws for; none when
// no EGL context is current or its configuration names none.
std::optional<EGLint> CurrentContextVisual()
{
    std::optional<EGLConfig> const config = CurrentContextConfig();
    EGLint visual = 0;
    if (!config || eglGetConfigAttrib(eglGetCurrentDisplay(), *config, EGL_NATIVE_VISUAL_ID, &visual) != EGL_TRUE ||
        visual == 0) {
        return std::nullopt;
    }
    return visual;
}

} // namespace

std::optional<EGLConfig> CurrentContextConfig()
{
    EGLDisplay const display = eglGetCurrentDisplay();
    EGLContext const context = eglGetCurrentContext();
    EGLint id = 0;
    if (display == EGL_NO_DISPLAY || context == EGL_NO_CONTEXT ||
        eglQueryContext(display, context, EGL_CONFIG_ID, &id) != EGL_TRUE) {
        return std::nullopt;
    }
    // The context tells only its configuration's number, and the handle has to be looked up. EGL
    // ignores other criteria when an id is given, so exactly one match is expected.
    EGLint const byId[] = {EGL_CONFIG_ID, id, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint found = 0;
    if (eglChooseConfig(display, byId, &config, 1, &found) != EGL_TRUE || found != 1) {
        return std::nullopt;
    }
    return config;
}

std::optional<unsigned long> VisualTheContextNeeds(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info) {
        return std::nullopt;
    }
    std::optional<EGLint> const needed = CurrentContextVisual();
    XWindowAttributes attributes{};
    if (!needed || XGetWindowAttributes(info->info.x11.display, info->info.x11.window, &attributes) == 0) {
        return std::nullopt;
    }
    unsigned long const visual = static_cast<unsigned long>(*needed);
    // A window of visual 0x21 under a context for 0x60 gives 0x60; with 0x21 on both sides there
    // is none.
    return XVisualIDFromVisual(attributes.visual) != visual ? std::optional(visual) : std::nullopt;
}

} // namespace App
