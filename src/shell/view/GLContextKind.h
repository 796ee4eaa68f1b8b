#pragma once

namespace App {

// The kinds of GL context the game draws with. The renderer's fixed-function
// calls draw alike in both. Desktop OpenGL's compatibility profile is the one
// tools that hook the swap to draw over the game (MangoHud, say) can draw
// on: they bring shaders, which OpenGL ES 1.1 has none of.
enum class GLContextKind { DesktopCompatibility, OpenGLES1 };

// "desktop OpenGL (compatibility profile)" or "OpenGL ES 1.1".
char const* NameOf(GLContextKind kind);

} // namespace App
