#pragma once

#include "shell/view/GLView.h"
#include "shell/headless/HeadlessGLContext.h"

namespace App {

// The view of a headless run: an off-screen pbuffer. Built on the main thread,
// whose hold on the context is let go at once for the game thread to take it.
class HeadlessGLView final : public GLView {
public:
    HeadlessGLView(int width, int height);

    // Main thread: the next frame draws at the new size.
    void Resize(int width, int height);

    void SetCurrent() override { m_Context.MakeCurrent(); }
    void ReleaseCurrent() override { m_Context.ReleaseCurrent(); }
    bool Present() override;

protected:
    void CreateFramebuffer(int& width, int& height) override;

private:
    HeadlessGLContext m_Context;
    int m_Width;
    int m_Height;
};

} // namespace App
