#pragma once

struct _XDisplay;

namespace App {

// Whether windows stacked above the window (above it or above a window it
// sits in) cover all of it that lies on the screen, as a screen locker's
// window does. Asked of the server's stacking order rather than taken from
// VisibilityNotify: a compositing manager redirects every window off the
// screen, and the server then reports each as unobscured. A window's shape
// is not looked at: each counts as its whole rectangle. False for a window
// that is not viewable or is gone. Waits on the server once for each window
// the window sits in and twice more, however many windows are above it.
bool IsX11WindowCovered(_XDisplay* display, unsigned long window);

// Whether nothing of the window's inside lies on the screen: another client
// moved it wholly off, or a window manager did, showing another page or
// viewport of a desktop larger than the screen (as fvwm does, moving every
// window by a screen's width). False for a window that is gone. Waits on the
// server once.
bool IsX11WindowOffScreen(_XDisplay* display, unsigned long window);

} // namespace App
