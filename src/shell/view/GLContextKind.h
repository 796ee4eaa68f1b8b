#pragma once

namespace App {

// The kinds of GL context the game draws with. The renderer's fixed-function
// calls draw alike in both. Windows and headless runs take desktop OpenGL's
// compatibility profile, which every Mesa makes (Debian 13's makes no OpenGL
// ES 1.1 context) and on which tools that hook the swap to draw over the
// game (MangoHud, say) can draw: they bring shaders, which OpenGL ES 1.1 has
// none of. OpenGL ES 1.1 is taken only where a driver gives nothing else.
enum class GLContextKind { DesktopCompatibility, OpenGLES1 };

// "desktop OpenGL (compatibility profile)" or "OpenGL ES 1.1".
char const* NameOf(GLContextKind kind);

} // namespace App
