#include "engine/renderer/CurrentGL.h"

#include <GLES/gl.h>

#include <cstring>

namespace ZRenderer {

bool IsDesktopGLCurrent()
{
    // Every OpenGL ES version string begins "OpenGL ES"; desktop OpenGL's
    // begins with its number.
    auto const* version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
    return version != nullptr && std::strncmp(version, "OpenGL ES", 9) != 0;
}

} // namespace ZRenderer
