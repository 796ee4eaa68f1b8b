#pragma once

#include "shell/view/GLContextKind.h"

#include <EGL/egl.h>

namespace App {

using EGLSwapFunction = EGLBoolean (*)(EGLDisplay, EGLSurface);

// The swap a view of that kind presents with. Tools laid over the game
// (MangoHud, say) replace EGL's swap, preloaded, and draw with shaders before
// they pass the frame on; on an OpenGL ES 1.1 context they cannot, and
// Debian's MangoHud crashes there at the first frame. So a desktop OpenGL
// view swaps as the program links it, through any such tool; an OpenGL ES
// 1.1 one swaps through libEGL's own function, found by the C library's own
// lookup (a tool may replace dlsym too), and the game plays without the
// tool.
EGLSwapFunction SwapFor(GLContextKind kind);

} // namespace App
