#include "shell/window/wayland/WaylandDisplayWatch.h"

#include "shell/window/DisplayLossEnding.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <wayland-client-core.h>

#include <atomic>

namespace App {

namespace {

std::atomic<wl_display*> s_Display{nullptr};

// SDL sends its quit once, as its reading of the connection fails; the
// connection keeps its error from then on.
int OnSDLEvent(void* /*unused*/, SDL_Event* event)
{
    wl_display* const display = s_Display.load();
    if (event->type == SDL_QUIT && display != nullptr) {
        if (int const error = wl_display_get_error(display); error != 0) {
            EndProcessOnWaylandDisplayLoss(error);
        }
    }
    return 1;
}

} // namespace

void WatchWaylandWindow(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    bool const wayland = SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_WAYLAND;
    s_Display = wayland ? info.info.wl.display : nullptr;
    // Once, however often a window is watched.
    SDL_DelEventWatch(OnSDLEvent, nullptr);
    if (wayland) {
        SDL_AddEventWatch(OnSDLEvent, nullptr);
    }
}

} // namespace App
