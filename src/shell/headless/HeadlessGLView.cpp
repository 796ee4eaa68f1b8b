#include "shell/headless/HeadlessGLView.h"

#include <GLES/gl.h>

namespace App {

HeadlessGLView::HeadlessGLView(int width, int height, std::span<GLContextKind const> kinds)
    : m_Context(MakeHeadlessGLContext(width, height, kinds)), m_Width(width), m_Height(height)
{
    m_Context->ReleaseCurrent();
}

void HeadlessGLView::Resize(int width, int height)
{
    Lock();
    m_Width = width;
    m_Height = height;
    LayoutSubviews();
    Unlock();
}

void HeadlessGLView::CreateFramebuffer(int& width, int& height)
{
    // Runs on the game thread, where the context is current.
    if (m_Context->GetWidth() != m_Width || m_Context->GetHeight() != m_Height) {
        m_Context->Resize(m_Width, m_Height);
    }
    width = m_Context->GetWidth();
    height = m_Context->GetHeight();
}

bool HeadlessGLView::Present()
{
    // No screen to show it on: finishing the frame is presenting it.
    glFinish();
    return true;
}

} // namespace App
