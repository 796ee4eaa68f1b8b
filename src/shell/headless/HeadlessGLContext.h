#pragma once

#include "shell/view/GLContextKind.h"

#include <EGL/egl.h>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace App {

// A context drawing into an off-screen pbuffer on a surfaceless EGL display
// (Mesa's software renderer): the game's headless runs and the tests draw
// through it without a window. Desktop OpenGL's compatibility profile by
// default, the kind a window draws with, so both draw one dialect; OpenGL ES
// 1.1 where asked for (Debian 13's Mesa and later make none).
class HeadlessGLContext {
public:
    // Creates the context and its pbuffer and makes it current. Throws
    // ZUtil::OpenGLESException naming the EGL step that failed.
    HeadlessGLContext(int width, int height, GLContextKind kind = GLContextKind::DesktopCompatibility);
    ~HeadlessGLContext();
    HeadlessGLContext(HeadlessGLContext const&) = delete;
    HeadlessGLContext& operator=(HeadlessGLContext const&) = delete;

    void MakeCurrent();
    // Leaves no context current on the calling thread, so another thread may
    // make this one current (EGL allows a context on one thread at a time).
    void ReleaseCurrent();
    // Replaces the pbuffer with one of the new size and makes it current.
    void Resize(int width, int height);

    GLContextKind GetKind() const { return m_Kind; }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }

    // The colour buffer as RGBA bytes, rows from the bottom up (GL's order).
    std::vector<std::uint8_t> ReadPixels() const;

private:
    void CreateSurface(int width, int height);

    GLContextKind m_Kind;
    EGLDisplay m_Display = EGL_NO_DISPLAY;
    EGLConfig m_Config = nullptr;
    EGLContext m_Context = EGL_NO_CONTEXT;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    int m_Width = 0;
    int m_Height = 0;
};

// The kinds a headless run tries, in order: desktop OpenGL, which every Mesa
// and vendors' EGL give; OpenGL ES 1.1 only where an EGL gives nothing else.
inline constexpr std::array<GLContextKind, 2> HeadlessContextKinds = {GLContextKind::DesktopCompatibility,
                                                                      GLContextKind::OpenGLES1};

// A context of the first of `kinds` this machine's EGL makes, current. Where
// a later kind is taken, says once why the first was refused. Where none can
// be made, throws ZUtil::OpenGLESException naming each kind tried, why EGL
// refused it, and what to install.
std::unique_ptr<HeadlessGLContext> MakeHeadlessGLContext(int width, int height,
                                                         std::span<GLContextKind const> kinds = HeadlessContextKinds);

} // namespace App
