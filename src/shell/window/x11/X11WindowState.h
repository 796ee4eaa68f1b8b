#pragma once

#include <vector>

struct _XDisplay;

namespace App {

// What the X server and a live window manager say of whether a window can
// be seen. A manager marks a minimised window iconic (WM_STATE) and hidden
// (_NET_WM_STATE_HIDDEN), a shaded one shaded (_NET_WM_STATE_SHADED), and a
// window on another desktop by its desktop number; most unmap such a window
// too, but a compositing one may keep it mapped, and one that shades keeps
// it mapped behind a bare title bar: only the marks tell.
//
// A mark counts only while a manager that keeps such marks runs now; one
// that has gone leaves its marks behind, and whoever shows the window after
// it (the server, or a manager that keeps none) does not clear them.
struct X11WindowState {
    // Mapped, and every window it sits in too.
    bool viewable = false;
    // Viewable, but with nothing of it on the screen (IsX11WindowOffScreen),
    // whoever moved it there, with a manager or without.
    bool offScreen = false;
    // A manager runs (X11ManagerRuns) and has marked the window iconic.
    bool iconic = false;
    // An EWMH manager runs (a manager runs, and the root's
    // _NET_SUPPORTING_WM_CHECK names a window that is there and names
    // itself, as the manager's own window does while it lives) and has
    // marked the window hidden or shaded, or put it on a desktop that is
    // neither the current one nor all of them (a sticky window is on all).
    bool hidden = false;
    bool shaded = false;
    bool elsewhere = false;
};

// Whether the window can be seen: viewable, on the screen, and marked
// neither iconic, hidden, shaded nor on another desktop.
bool CanBeSeen(X11WindowState const& state);

// Reads the window's state from the server; all false when the window is gone.
X11WindowState ReadX11WindowState(_XDisplay* display, unsigned long window);

// The window that owns the screen's manager selection (WM_S0 for screen 0);
// 0 while none does. Most managers take it; older ones (twm) and some others
// (fluxbox) do not.
unsigned long X11ManagerOf(_XDisplay* display, int screen);

// Whether a client redirects the root's maps to itself: what makes a window
// manager one, as one client alone may, and the server drops it with that
// client's connection.
bool IsX11MapRedirected(_XDisplay* display, unsigned long root);

// Whether a window manager runs on the screen: it owns the manager selection
// or redirects the root's maps. Either ends with the manager. ICCCM's
// WM_STATE is such a manager's mark.
bool X11ManagerRuns(_XDisplay* display, int screen, unsigned long root);

// The window a window sits in and the windows inside it, bottom first; no
// parent when it is gone (or is the root).
struct X11Tree {
    unsigned long parent = 0;
    std::vector<unsigned long> children;
};
X11Tree TreeOfX11Window(_XDisplay* display, unsigned long window);

// The window the keyboard focus is on; 0 for none (None, PointerRoot: the
// pointer's window then; or the root, which takes no keys).
unsigned long FocusedX11Window(_XDisplay* display);

// Where the keyboard focus is, as the window sees it: on the window or a
// window inside it, on another window, or on none (None, PointerRoot: the
// pointer's window then; or the root).
enum class X11Focus { OnTheWindow, Elsewhere, Nowhere };
X11Focus FocusOf(_XDisplay* display, unsigned long window);

// Whether the keyboard focus is on the window or on a window inside it.
bool HasX11Focus(_XDisplay* display, unsigned long window);

} // namespace App
