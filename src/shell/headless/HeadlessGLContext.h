#pragma once

#include "shell/view/GLContextKind.h"

#include <EGL/egl.h>

#include <cstdint>
#include <vector>

namespace App {

// An OpenGL ES 1.1 context drawing into an off-screen pbuffer on a surfaceless
// EGL display (Mesa's software renderer): the game's headless runs and the
// tests draw through it without a window. A desktop OpenGL one draws as a
// window's does, for the tests and benchmarks of that kind.
class HeadlessGLContext {
public:
    // Creates the context and its pbuffer and makes it current. Throws
    // ZUtil::OpenGLESException naming the EGL step that failed.
    HeadlessGLContext(int width, int height, GLContextKind kind = GLContextKind::OpenGLES1);
    ~HeadlessGLContext();
    HeadlessGLContext(HeadlessGLContext const&) = delete;
    HeadlessGLContext& operator=(HeadlessGLContext const&) = delete;

    void MakeCurrent();
    // Leaves no context current on the calling thread, so another thread may
    // make this one current (EGL allows a context on one thread at a time).
    void ReleaseCurrent();
    // Replaces the pbuffer with one of the new size and makes it current.
    void Resize(int width, int height);

    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // The colour buffer as RGBA bytes, rows from the bottom up (GL's order).
    std::vector<std::uint8_t> ReadPixels() const;

private:
    void CreateSurface(int width, int height);

    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLConfig m_Config = nullptr;
    EGLContext m_Context = EGL_NO_CONTEXT;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    int m_Width = 0;
    int m_Height = 0;
};

} // namespace App
