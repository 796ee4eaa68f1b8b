#pragma once

#include "shell/view/GLContextKind.h"
#include "shell/view/GLView.h"
#include "shell/window/WindowSystem.h"

#include <SDL.h>

#include <memory>

namespace App {

// The window's view: a GL context of either kind on an SDL window, made
// through EGL on X11 as on Wayland. On X11 it draws into a window of its own
// inside it, no larger than the GL and the X server take, elsewhere into the
// window's own framebuffer (WindowDrawing). Built on the main thread,
// which lets go of the context at once: it is current on the game thread
// only.
class SDLGLView final : public GLView {
public:
    // Of the kind SDL was last asked for (SetContextAttributes). Throws
    // ZUtil::OpenGLESException with SDL's reason when no such context can be
    // made for the window, or EGL's when no surface can be made for it to
    // draw in.
    explicit SDLGLView(SDL_Window* window);
    ~SDLGLView() override;
    SDLGLView(SDLGLView const&) = delete;
    SDLGLView& operator=(SDLGLView const&) = delete;

    // Asks SDL for a context of that kind with the colour sizes of the
    // display's own pixels and no alpha; call once SDL's video started,
    // before the window is created.
    static void SetContextAttributes(GLContextKind kind = GLContextKind::DesktopCompatibility);

    GLContextKind GetKind() const { return m_Kind; }

    void SetCurrent() override;
    void ReleaseCurrent() override;
    bool Present() override;

protected:
    void CreateFramebuffer(int& width, int& height) override;

private:
    SDL_Window* m_Window;
    GLContextKind m_Kind;
    SDL_GLContext m_Context;
    std::unique_ptr<WindowDrawing> m_Drawing;
};

} // namespace App
