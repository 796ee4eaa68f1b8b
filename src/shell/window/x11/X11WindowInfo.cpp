/*
 * Stamps SDL's window record with the compiled version, which SDL checks before filling it in.
 */
#include "shell/window/x11/X11WindowInfo.h"

namespace App {

std::optional<SDL_SysWMinfo> X11InfoOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

} // namespace App
