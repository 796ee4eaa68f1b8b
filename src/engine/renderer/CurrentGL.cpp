#include "engine/renderer/CurrentGL.h"

#include <GLES/gl.h>

#include <cstring>

namespace ZRenderer {

bool IsDesktopGLCurrent()
{
    // OpenGL ES's version string starts so by its specification.
    auto const* version = reinterpret_cast<char const*>(glGetString(GL_VERSION));
    return version != nullptr && std::strncmp(version, "OpenGL ES", 9) != 0;
}

} // namespace ZRenderer
