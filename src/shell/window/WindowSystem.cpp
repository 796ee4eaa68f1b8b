#include "shell/window/WindowSystem.h"

#include "shell/view/EGLSwap.h"
#include "shell/window/SDLWindowForms.h"
#include "shell/window/wayland/WaylandDisplayWatch.h"
#include "shell/window/wayland/WaylandCompositorCheck.h"
#include "shell/window/wayland/WaylandLog.h"
#include "shell/window/x11/WindowVisual.h"
#include "shell/window/x11/X11CrashCheck.h"
#include "shell/window/x11/X11DisplayName.h"
#include "shell/window/x11/X11DrawingWindow.h"
#include "shell/window/x11/X11ErrorLog.h"
#include "shell/window/x11/X11WindowMapping.h"
#include "shell/window/x11/X11WindowShow.h"
#include "shell/window/x11/X11WindowWatch.h"
#include "shell/window/x11/X11WorkArea.h"

#include <SDL.h>

#include <cstdlib>

namespace App {

// The one place that picks the window system's forms. X11's and Wayland's
// each take only a window of their own system, and SDL's serve a window
// that neither takes; with no window in hand, SDL's driver decides (the
// work area), or X11's serves whatever the driver (X errors may come on an
// X connection of any driver's GL).

int StartWindowSystemVideo(WindowRefusalText refusalText, std::function<int()> const& start)
{
    InstallX11ErrorLog(refusalText); // first: the others pass errors on to it
    InstallX11ErrorHandler(); // before SDL's first connection
    InstallWaylandLog(); // before the first, the game's or SDL's
    KeepSDLToTheNamedScreen();
    int started = -1;
    NoteX11ConnectionsMadeBy([&started, &start] { started = start(); });
    return started;
}

std::optional<std::string> DisplayNameFault(std::string const& name) { return X11DisplayNameFault(name); }

std::optional<std::string> WaylandDisplayFault() { return WaylandCompositorFault(); }

std::optional<ScreenArea> AnnouncedWorkArea(int display)
{
    char const* const driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && SDL_strcasecmp(driver, "x11") == 0) {
        // SDL reads the first desktop's area whichever is current.
        char const* const name = std::getenv("DISPLAY");
        return name != nullptr ? X11CurrentWorkArea(name) : std::nullopt;
    }
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        return std::nullopt;
    }
    return ScreenArea{{usable.x, usable.y}, {usable.w, usable.h}};
}

std::unique_ptr<WindowMaking> WatchWindowMaking() { return std::make_unique<X11WindowMaking>(); }

std::optional<unsigned long> VisualTheWindowNeeds(SDL_Window* window) { return VisualTheContextNeeds(window); }

std::unique_ptr<WindowShow> ShowWindow(SDL_Window* window)
{
    if (auto x11 = std::make_unique<X11WindowShow>(); x11->Show(window)) {
        return x11;
    }
    SDL_ShowWindow(window);
    return std::make_unique<SDLWindowShow>();
}

void LetSDLHideWithoutWaiting(SDL_Window* window) { AnswerX11UnmapWait(window); }

std::unique_ptr<WindowDrawing> MakeWindowDrawing(SDL_Window* window, GLContextKind kind)
{
    if (std::unique_ptr<X11DrawingWindow> x11 = X11DrawingWindow::Make(window, SwapFor(kind))) {
        return x11;
    }
    return std::make_unique<SDLWindowDrawing>(window);
}

std::unique_ptr<WindowMapping> WatchWindowMapping(SDL_Window* window)
{
    if (auto x11 = std::make_unique<X11WindowMapping>(window); x11->IsWatching()) {
        return x11;
    }
    return std::make_unique<SDLWindowMapping>(window);
}

std::unique_ptr<WindowLossWatch> WatchWindowLoss(SDL_Window* window)
{
    // Each watches only a window of its own system; Wayland's forgets one it
    // watched before.
    WatchX11Window(window);
    WatchWaylandWindow(window);
    return std::make_unique<X11HangUpWatch>(window);
}

bool WindowDestroyedFromOutside() { return IsX11WindowLost(); }

void NoteWindowRunClosing() { NoteX11Closing(); }

} // namespace App
