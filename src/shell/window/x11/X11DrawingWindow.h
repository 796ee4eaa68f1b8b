#pragma once

#include "shell/view/DrawnArea.h"
#include "shell/view/EGLSwap.h"
#include "shell/view/SwapCheck.h"
#include "shell/window/WindowSystemObjects.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <memory>

struct SDL_Window;

namespace App {

// What the game draws into on X11: a window of its own inside the game's
// window, with an EGL surface of its own, never larger than the GL and the
// X server take. Another client may make the game's window any size, up to
// 65535 by 65535: a surface that size would not fit the GL's viewport and
// would take gigabytes, and past 2 GB Mesa's software swap, which sends the
// frame to the server in rows found by 32-bit offsets, points outside its
// own image, so that the connection's library gives the connection up. The
// inner window covers the whole window where that is within the limits;
// otherwise it has the window's shape at the largest size the limits allow,
// centred, black around. It takes no input, so the pointer and keys reach
// the game's window as before, in its coordinates. (X's and EGL's headers
// define None and Bool: include this in sources only.)
class X11DrawingWindow final : public WindowDrawing {
public:
    // The most pixels drawn: an 8K screen's 7680 by 4320 fit, in 128 MB of
    // colour and 64 MB of depth.
    static constexpr std::int64_t MaxPixels = std::int64_t{1} << 25;

    // Made inside an X11 window whose EGL context is current on the calling
    // thread, leaving that current as it was, presenting through `swap`;
    // none on other video drivers or with no EGL context current. Throws
    // ZUtil::OpenGLESException when its surface cannot be made.
    static std::unique_ptr<X11DrawingWindow> Make(SDL_Window* window, EGLSwapFunction swap);
    ~X11DrawingWindow() override;
    X11DrawingWindow(X11DrawingWindow const&) = delete;
    X11DrawingWindow& operator=(X11DrawingWindow const&) = delete;

    // Makes the context current on the calling thread, drawing here. Throws
    // ZUtil::OpenGLESException when it cannot.
    void MakeCurrent(EGLContext context) override;
    // Lets go of the context on the calling thread.
    void Release() override;
    // Shows the frame drawn; false when it is known not to have reached the
    // window: EGL's swap failed, or the game's X error handler was told of a
    // refused picture (a PutImage, or a request naming the inner window or
    // its colormap). The X server refuses a frame's picture when what it
    // names is gone (freed by another client, say), and would go on refusing
    // every later one: the game then draws into a new inner window and
    // surface. What the GL's own requests meet unread is not known: that
    // picture may stand still while the game plays on. Throws
    // ZUtil::OpenGLESException when new surfaces are refused too
    // (SwapCheck), or one cannot be made. The context is current.
    bool Present() override;
    // Fits the inner window to the game's window of width x height, as the
    // window says it is now, and answers where it lies. (The size SDL keeps,
    // not the server's: a resize the main thread has asked for may not have
    // reached the server yet, and the game draws for the size asked.)
    DrawnArea Fit(int width, int height) override;

private:
    X11DrawingWindow(Display* display, Window outer, DrawingLimits const& limits, EGLSwapFunction swap);
    // Made for the game's window of width x height, as SDL keeps its size.
    void MakeSurface(int width, int height);
    // What the picture is shown with: an inner window over the drawn area,
    // the colormap made for it, and its surface.
    struct Picture {
        Window window = 0;
        Colormap colormap = 0;
        EGLSurface surface = EGL_NO_SURFACE;
    };
    // Throws ZUtil::OpenGLESException when no window or surface can be made.
    Picture MakePicture();
    // The inner window and its colormap, made and mapped; the window is
    // checked to be there.
    Picture MakeInnerWindow();
    // Takes the picture as the one shown, dropping the one before.
    void Take(Picture picture);
    // Whether the game's window is still there (a round trip).
    bool IsOuterWindowThere() const;

    Display* m_Display;
    Window m_Outer;
    Window m_Inner = 0;
    DrawingLimits m_Limits;
    DrawnArea m_Area;
    EGLDisplay m_EglDisplay = EGL_NO_DISPLAY;
    EGLSurface m_Surface = EGL_NO_SURFACE;
    Colormap m_Colormap = 0;
    SwapCheck m_SwapCheck;
    std::uint64_t m_RefusedSeen = 0; // the pictures refused when last looked
    EGLSwapFunction m_Swap;
};

} // namespace App
