#include "shell/X11WindowWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <atomic>

namespace App {

namespace {

// Read by the error handler, which may run on any thread that talks to the
// display and must make no X calls of its own.
std::atomic<unsigned long> s_Window{0};
std::atomic<bool> s_Lost{false};
XErrorHandler s_Previous = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    bool const aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && error->resourceid != 0 && error->resourceid == s_Window.load()) {
        s_Lost = true;
        return 0;
    }
    return s_Previous != nullptr ? s_Previous(display, error) : 0;
}

} // namespace

void InstallX11ErrorHandler()
{
    XErrorHandler const previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) {
        s_Previous = previous;
    }
}

void WatchX11Window(SDL_Window* window)
{
    s_Lost = false;
    s_Window = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
        s_Window = static_cast<unsigned long>(info.info.x11.window);
    }
}

bool IsX11WindowLost() { return s_Lost.load(); }

} // namespace App
