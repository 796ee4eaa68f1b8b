#pragma once

#include <EGL/egl.h>

#include <optional>

struct SDL_Window;

namespace App {

// SDL makes an X window for OpenGL ES in the screen's default visual and
// only then picks the configuration its EGL context draws with, which may be
// made for another visual: SDL prefers 8 bits a channel, which a 16-bit
// screen offers only in a 32-bit visual. Mesa then writes 32-bit pixels
// into the 16-bit window and the picture is garbage. Returns the visual the
// window's context (current on the calling thread) draws for, when the
// window is an X11 one of another visual; none otherwise.
std::optional<unsigned long> VisualTheContextNeeds(SDL_Window* window);

// The configuration of the EGL context current on the calling thread; none
// when none is current.
std::optional<EGLConfig> CurrentContextConfig();

} // namespace App
