#pragma once

struct _XDisplay;

namespace App {

// What the X server and the window manager say of whether a window can be
// seen. A manager marks a minimised window iconic (WM_STATE) and hidden
// (_NET_WM_STATE_HIDDEN), and a window on another desktop by its desktop
// number; most unmap such a window too, but a compositing one may keep it
// mapped, and only the marks tell.
struct X11WindowState {
    // Mapped, and every window it sits in too.
    bool viewable = false;
    // A window manager holds it now: one owns the screen's manager selection,
    // or the window sits in a frame.
    bool managed = false;
    bool iconic = false;
    bool hidden = false;
    // On a desktop that is neither the current one nor all of them.
    bool elsewhere = false;
};

// Whether the window can be seen: viewable and, while a manager holds it,
// neither iconic, hidden nor on another desktop. The marks a manager that
// has gone left behind are stale: the server maps its windows again on the
// root, iconified or not.
bool CanBeSeen(X11WindowState const& state);

// Reads the window's state from the server; all false when the window is gone.
X11WindowState ReadX11WindowState(_XDisplay* display, unsigned long window);

// The window that owns the screen's manager selection (WM_S0 for screen 0),
// as every manager that starts takes it; 0 while none runs.
unsigned long X11ManagerOf(_XDisplay* display, int screen);

// Whether the keyboard focus is on the window or on a window inside it.
bool HasX11Focus(_XDisplay* display, unsigned long window);

} // namespace App
