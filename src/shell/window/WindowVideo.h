#pragma once

#include "util/Exceptions.h"

#include <stdexcept>

namespace App {

// A display a window run cannot reach or draw on; the message names it,
// says why and how to run without one.
class DisplayUnreachable : public ZUtil::Error {
public:
    using ZUtil::Error::Error;
};

// SDL's video for a window run, started before the run makes anything, so a
// display that cannot be reached refuses the run with nothing written. Left
// to itself, SDL falls back to a video driver that shows no window (its
// off-screen one) when the display cannot be reached, and the game would
// play on unseen with no input; here it may take only a driver that shows a
// window on a display the run was given (x11 for DISPLAY, wayland for
// WAYLAND_DISPLAY, as SDL orders them), unless SDL_VIDEODRIVER names one,
// which it takes as SDL documents, short of the dummy driver, which shows
// nothing. The compositor is looked at only where Wayland's is the driver
// SDL would try next (those before it, X11's, failed or were not named), and
// Wayland's driver is left out where the compositor is one it would crash or
// wait for good on (WaylandDisplayFault); where no driver is left the
// display is named. The X error handlers are installed first, so the loss of
// any X connection of the game's, from the first, ends the run on its own
// path, and an X error never ends it (X11ErrorLog).
class WindowVideo {
public:
    // Throws DisplayUnreachable when SDL's video cannot start, or starts a
    // driver that shows no window, or has none left to try.
    WindowVideo();
    // Stops the video, unless the process is ending on the display's loss
    // (nothing may wait on the dead connection meanwhile).
    ~WindowVideo();
    WindowVideo(WindowVideo const&) = delete;
    WindowVideo& operator=(WindowVideo const&) = delete;
};

} // namespace App
