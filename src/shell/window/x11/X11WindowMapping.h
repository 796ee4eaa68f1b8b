#pragma once

#include "shell/window/x11/X11WindowState.h"

struct SDL_Window;
union SDL_Event;

namespace App {

// What the server's raw events tell of the window, as far as its being seen
// and focused goes.
enum class X11WindowNews {
    Nothing,
    // The window was unmapped (minimised, say, or taken out of or into a
    // window manager's frame, which SDL reports as nothing).
    Unmapped,
    // It was mapped or reparented, or a mark of its state, the current
    // desktop or the manager's check window changed: what can be seen is
    // worth asking again.
    StateChanged,
    // Part of the window's picture was lost (a window over it closed, say):
    // it needs drawing again.
    Exposed,
    FocusLost,
    // The focus fell back from the window as the server unmapped it (with
    // its manager's frame, say): the unmap's, not a loss of its own.
    FocusLostWithTheUnmap,
    FocusGained,
};

// The X server's own word on the window. SDL reports an unmap and a map of
// the window as hidden (minimised) and shown (restored), except when it
// finds the unmap to be one step of a reparent: then it reports neither. A
// window manager that starts, leaves or is replaced moves the window into or
// out of its frame that way, so the window goes and comes back with no word
// from SDL of either, while the focus loss that comes with it is passed on.
// The raw events SDL forwards when asked tell of every unmap.
class X11WindowMapping {
public:
    // Asks SDL for the raw X events; watches nothing on other video drivers.
    explicit X11WindowMapping(SDL_Window* window);

    bool IsWatching() const { return m_Window != 0; }
    // What the event tells of the window. Focus changes count as SDL counts
    // them: not those of a grab, of a window inside this one, or of the
    // pointer's window while the focus follows the pointer. A click in the
    // window gives it the focus where no window manager runs: a manager
    // gives the focus on a click as it sees fit, but with none nobody
    // would, and a game paused by a focus loss could not be played again.
    X11WindowNews Read(SDL_Event const& event);
    // The window's state as the server has it now; all false when the window
    // is gone or not an X one.
    X11WindowState State() const;
    bool HasFocus() const;
    // Whether an unmap of the window is among the events read from the
    // server and not handed on yet (by a reply read since).
    bool IsUnmapQueued() const;

private:
    void TakeFocusWhereNoManager(unsigned long time) const;

    _XDisplay* m_Display = nullptr;
    unsigned long m_Window = 0;
    unsigned long m_Root = 0;
    unsigned long m_RootAtoms[2] = {}; // the root's marks: the current desktop, the manager's check window
    unsigned long m_StateAtoms[3] = {}; // the window's marks of its state
    // The serial of the window's last unmap: events the server made in one
    // go, with no request of this connection's between, share one.
    unsigned long m_UnmapSerial = 0;
};

} // namespace App
