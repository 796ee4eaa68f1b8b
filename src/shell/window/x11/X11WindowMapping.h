#pragma once

#include "shell/window/WindowSystemObjects.h"
#include "shell/window/x11/X11WindowState.h"

#include <optional>
#include <utility>

struct SDL_Window;
union SDL_Event;

namespace App {

// The X server's own word on the window. SDL reports an unmap and a map of
// the window as hidden (minimised) and shown (restored), except when it
// finds the unmap to be one step of a reparent: then it reports neither. A
// window manager that starts, leaves or is replaced moves the window into or
// out of its frame that way, so the window goes and comes back with no word
// from SDL of either, while the focus loss that comes with it is passed on.
// The raw events SDL forwards when asked tell of every unmap.
class X11WindowMapping final : public WindowMapping {
public:
    // Asks SDL for the raw X events; watches nothing on other video drivers.
    explicit X11WindowMapping(SDL_Window* window);

    bool IsWatching() const { return m_Window != 0; }
    // What the event tells of the window. Focus changes count as SDL counts
    // them: not those of a grab, of a window inside this one, or of the
    // pointer's window while the focus follows the pointer. Another
    // client's grab of the keyboard is noted for IsLocked. Where no window
    // manager runs, the window takes the focus on a click in it, and while
    // the keys follow the pointer, as the pointer comes into it or the
    // focus falls to it as the pointer's window; it gives it back (to the
    // pointer's window, as X has it with no manager) when the pointer moves
    // out of it, into a window beside it or over it: a manager gives the
    // focus as it sees fit, but with none nobody would, and a game paused by
    // a focus loss could not be played again, nor a window that takes no
    // focus itself (an xterm) have its keys.
    WindowNews Read(SDL_Event const& event) override;
    // The window's state as the server has it now; all false when the window
    // is gone or not an X one.
    X11WindowState State() const;
    // Whether it can be seen by that state (CanBeSeen).
    bool IsSeen() const override;
    bool HasFocus() const override;
    bool IsFocusElsewhere() const override;
    void NoteWhereTheFocusWent() override;
    // Asked of the server, which refuses a question about a window gone.
    bool IsWhereTheFocusWentGone() const override;
    // It owns the screen's manager selection or redirects the root's maps
    // (X11ManagerRuns).
    bool ManagerRuns() const override;
    // Asked of the server's stacking order (IsX11WindowCovered), which holds
    // under a compositing manager too.
    bool IsCovered() const override;
    // The grab is seen as the window's focus going out for it and coming
    // back as it ends.
    bool IsLocked() const override;
    // Whether an unmap of the window is among the events read from the
    // server and not handed on yet (by a reply read since).
    bool IsUnmapQueued() const override;

private:
    // Notes another client's grab of the keyboard starting or ending, as
    // a focus change of the window (its type, mode and detail) tells;
    // whether it was one of those.
    bool NoteGrab(int type, int mode, int detail);
    void TakeFocusWhereNoManager(unsigned long time) const;
    // As the pointer came in, or the focus fell to the window the pointer is
    // in. With no manager the keys go to the window the pointer is in (the
    // focus PointerRoot, X's own default): the window takes the focus then,
    // as on a click, unless another client gave it to a window of its own
    // or the pointer has moved on. The focus held by another window the
    // pointer left for this one (a game's) falls to this one once that
    // window gives it back.
    void TakeFocusFromThePointerWhereNoManager(unsigned long time) const;
    bool IsPointerInTheWindow() const;
    // As the pointer left, for (x, y) on the screen. A window that came
    // over the game's under a pointer that stayed where it was (a screen
    // locker's, say), or the game's moved from under it, is no move of the
    // player's: the focus stays.
    void GiveFocusBackWhereNoManager(int x, int y, unsigned long time) const;
    // Where the pointer is, as an event of the window's tells.
    void NotePointer(int x, int y) { m_Pointer = {x, y}; }

    _XDisplay* m_Display = nullptr;
    unsigned long m_Window = 0;
    unsigned long m_Root = 0;
    unsigned long m_RootAtoms[2] = {}; // the root's marks: the current desktop, the manager's check window
    unsigned long m_StateAtoms[3] = {}; // the window's marks of its state
    // The serial of the window's last unmap: events the server made in one
    // go, with no request of this connection's between, share one.
    unsigned long m_UnmapSerial = 0;
    bool m_KeyboardGrabbed = false; // by another client, as far as the focus changes told
    // Where on the screen the pointer was when an event of the window's
    // last told; none before any did.
    std::optional<std::pair<int, int>> m_Pointer;
    unsigned long m_FocusWentTo = 0; // NoteWhereTheFocusWent's window
};

} // namespace App
