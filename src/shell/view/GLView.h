#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace App {

// The surface the game draws into and its GL context. The game thread makes
// the context current, binds the framebuffer, draws and presents under the
// view's lock; the main thread lays the view out without it, asking the next
// bind to rebuild the framebuffer at the new size: a game thread that draws
// frame after frame (a movie's free run) would otherwise hold the main
// thread off its lock for as long. The lock is recursive: the guarded
// operations are called while holding it.
class GLView {
public:
    virtual ~GLView() = default;

    virtual void Lock() { m_FrameBufferMutex.lock(); }
    virtual void Unlock() { m_FrameBufferMutex.unlock(); }

    // Makes the context current on the calling thread (the game thread).
    virtual void SetCurrent() = 0;
    // Lets go of the context on the calling thread (the game thread's end).
    virtual void ReleaseCurrent() = 0;
    // Builds the framebuffer if there is none, then binds it.
    void BindFrameBuffer();
    // The framebuffer's size in pixels; 0 by 0 until one was built. Either
    // pointer may be null.
    void GetSize(int* width, int* height);
    // Where the framebuffer's upper left corner lies in the window, in
    // pixels: 0, 0 unless the view draws in only a part of its window.
    void GetOrigin(int* x, int* y);
    // The view's size changed: the next bind drops the framebuffer and
    // builds one at the new size. Any thread, without waiting.
    void LayoutSubviews();
    // Shows the frame drawn; false when it is known not to have reached the
    // screen. Callers hold the lock.
    virtual bool Present() = 0;
    // The bound framebuffer's pixels as RGBA rows from the bottom up.
    std::vector<std::uint8_t> ReadPixels();

    // How many framebuffers were built so far: a new one after each layout.
    int GetFramebufferGeneration();

protected:
    // Makes the framebuffer and answers its size in pixels.
    virtual void CreateFramebuffer(int& width, int& height) = 0;
    // Called from CreateFramebuffer by a view whose framebuffer covers only
    // a part of its window.
    void SetOrigin(int x, int y);
    // A view that draws into its surface's own framebuffer (a window, a
    // pbuffer) has nothing to delete or bind.
    virtual void DestroyFramebuffer() {}
    virtual void BindCurrentFramebuffer() {}

private:
    std::recursive_mutex m_FrameBufferMutex;
    std::atomic<bool> m_LayoutAsked{false};
    bool m_HasFramebuffer = false;
    int m_BackingWidth = 0;
    int m_BackingHeight = 0;
    int m_OriginX = 0;
    int m_OriginY = 0;
    int m_Generation = 0;
};

} // namespace App
