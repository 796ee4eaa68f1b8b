/*
 * Gives a context kind as a string literal, which callers must not free.
 */
#include "shell/view/GLContextKind.h"

namespace App {

char const* NameOf(GLContextKind kind)
{
    return kind == GLContextKind::DesktopCompatibility ? "desktop OpenGL (compatibility profile)" : "OpenGL ES 1.1";
}

} // namespace App
