#pragma once

namespace ZRenderer {

// Whether the GL context current on the calling thread is desktop OpenGL's
// rather than OpenGL ES's. The renderer's calls reach either through the
// same entry points (libglvnd dispatches each to the current context); the
// few formats one kind takes and the other does not are sent as that kind
// takes them.
bool IsDesktopGLCurrent();

} // namespace ZRenderer
