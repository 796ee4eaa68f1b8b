#pragma once

#include "shell/view/GLView.h"
#include "shell/headless/HeadlessGLContext.h"

namespace App {

// The view of a headless run: an off-screen pbuffer, drawn with the first
// context kind of `kinds` the machine's EGL makes (desktop OpenGL first, as a
// window draws). Built on the main thread, whose hold on the context is let
// go at once for the game thread to take it. Throws as MakeHeadlessGLContext.
class HeadlessGLView final : public GLView {
public:
    HeadlessGLView(int width, int height, std::span<GLContextKind const> kinds = HeadlessContextKinds);

    // Main thread: the next frame draws at the new size.
    void Resize(int width, int height);

    GLContextKind GetKind() const { return m_Context->GetKind(); }

    void SetCurrent() override { m_Context->MakeCurrent(); }
    void ReleaseCurrent() override { m_Context->ReleaseCurrent(); }
    bool Present() override;

protected:
    void CreateFramebuffer(int& width, int& height) override;

private:
    std::unique_ptr<HeadlessGLContext> m_Context;
    int m_Width;
    int m_Height;
};

} // namespace App
