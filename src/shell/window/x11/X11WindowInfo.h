#pragma once

#include <SDL.h>
#include <SDL_syswm.h>

#include <optional>

namespace App {

// What SDL knows of the window (its X display and window), when it is an
// X11 one. (SDL_syswm.h brings in X's headers: include this in sources
// only.)
std::optional<SDL_SysWMinfo> X11InfoOf(SDL_Window* window);

} // namespace App
