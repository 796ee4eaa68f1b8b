/*
 * Rebuilds the framebuffer lazily: LayoutSubviews only raises an atomic flag, and the next
 * BindFrameBuffer drops the old framebuffer and builds another. Size, origin and generation are
 * read and written under the recursive mutex.
 */
#include "shell/view/GLView.h"

#include <GLES/gl.h>

namespace App {

void GLView::BindFrameBuffer()
{
    std::lock_guard lock(m_FrameBufferMutex);
    // The exchange clears the flag before rebuilding, so a layout asked during the build is left
    // for the next bind.
    if (m_LayoutAsked.exchange(false) && m_HasFramebuffer) {
        DestroyFramebuffer();
        m_HasFramebuffer = false;
    }
    if (!m_HasFramebuffer) {
        // Reset first, since CreateFramebuffer may set its own origin; otherwise an earlier offset
        // would survive the rebuild.
        SetOrigin(0, 0);
        CreateFramebuffer(m_BackingWidth, m_BackingHeight);
        // Set only after creation returns: if it throws, the next bind tries again.
        m_HasFramebuffer = true;
        ++m_Generation;
    }
    BindCurrentFramebuffer();
}

void GLView::GetSize(int* width, int* height)
{
    std::lock_guard lock(m_FrameBufferMutex);
    if (width != nullptr) {
        *width = m_BackingWidth;
    }
    if (height != nullptr) {
        *height = m_BackingHeight;
    }
}

void GLView::GetOrigin(int* x, int* y)
{
    std::lock_guard lock(m_FrameBufferMutex);
    if (x != nullptr) {
        *x = m_OriginX;
    }
    if (y != nullptr) {
        *y = m_OriginY;
    }
}

void GLView::SetOrigin(int x, int y)
{
    std::lock_guard lock(m_FrameBufferMutex);
    m_OriginX = x;
    m_OriginY = y;
}

void GLView::LayoutSubviews() { m_LayoutAsked.store(true); }

std::vector<std::uint8_t> GLView::ReadPixels()
{
    std::lock_guard lock(m_FrameBufferMutex);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(m_BackingWidth) *
                                     static_cast<std::size_t>(m_BackingHeight) * 4);
    // Rows are packed without padding, matching the buffer's width * height * 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, m_BackingWidth, m_BackingHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

int GLView::GetFramebufferGeneration()
{
    std::lock_guard lock(m_FrameBufferMutex);
    return m_Generation;
}

} // namespace App
