#pragma once

#include "shell/view/DrawnArea.h"

#include <SDL_video.h>

#include <chrono>

union SDL_Event;

namespace App {

// The objects the window system hands out for a window (WindowSystem.h), as
// generic code sees them: X11's forms (x11/) and SDL's own (SDLWindowForms)
// derive from these. Nothing of X's or EGL's headers comes through here:
// they define None and Bool.

// While one lives, an X error ends the process at once as a refused run
// (X11WindowMaking): SDL would go on to draw in the window the server did
// not make.
class WindowMaking {
public:
    virtual ~WindowMaking() = default;
    // Waits for the server's answer to every request the window's
    // connection has made, so that an error of the making is met while the
    // making lasts. Nothing for a window that is not an X11 one.
    virtual void Settle(SDL_Window* window) const = 0;
};

// Shows a window made hidden without waiting on a window manager, which may
// die before it maps the window, and keeps asking while it never mapped it.
class WindowShow {
public:
    virtual ~WindowShow() = default;
    // Until the window is first mapped: asks again when no manager is left
    // to answer, or another took the screen over (X11WindowShow). Call it now
    // and then while the game runs.
    virtual void KeepAsking(std::chrono::steady_clock::time_point now) = 0;
};

// What the game's GL context draws into: on X11 a window of its own inside
// the game's, no larger than the GL and the X server take
// (X11DrawingWindow); elsewhere the window's own framebuffer.
class WindowDrawing {
public:
    virtual ~WindowDrawing() = default;
    // Makes the context current on the calling thread, drawing here. Throws
    // ZUtil::OpenGLESException when it cannot.
    virtual void MakeCurrent(SDL_GLContext context) = 0;
    // Lets go of the context on the calling thread.
    virtual void Release() = 0;
    // Shows the frame drawn; false when it is known not to have reached the
    // window. Throws ZUtil::OpenGLESException where the X11 form can make no
    // new picture. The context is current.
    virtual bool Present() = 0;
    // Where the drawing lies in the window of width x height pixels.
    virtual DrawnArea Fit(int width, int height) = 0;
};

// What an event tells of the window, as far as its being seen and focused
// goes.
enum class WindowNews {
    Nothing,
    // The window was unmapped (minimised, say, or taken out of or into a
    // window manager's frame, which SDL reports as nothing).
    Unmapped,
    // What can be seen is worth asking again: the window was mapped or
    // reparented, a mark of its state, the current desktop or the manager's
    // check window changed, another client grabbed the keyboard or let it
    // go, or SDL told of a change.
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

// The display's word on whether the window can be seen and has the focus:
// on X11 the server's and a live window manager's (X11WindowMapping), since
// SDL reports nothing of a window a manager moves into or out of its frame;
// elsewhere SDL's window events and flags.
class WindowMapping {
public:
    virtual ~WindowMapping() = default;
    // What the event tells of the window.
    virtual WindowNews Read(SDL_Event const& event) = 0;
    // Whether the window can be seen now.
    virtual bool IsSeen() const = 0;
    virtual bool HasFocus() const = 0;
    // Whether the keyboard focus is on another window that takes keys (not
    // on none, nor on whichever window the pointer is in).
    virtual bool IsFocusElsewhere() const = 0;
    // Notes the window the keyboard focus is on now, as the one a focus
    // loss went to; none when it is on no window.
    virtual void NoteWhereTheFocusWent() = 0;
    // Whether the window noted is gone, or none was: the focus went to a
    // window of a manager's (its frame, say) that ended with it.
    virtual bool IsWhereTheFocusWentGone() const = 0;
    // Whether a window manager runs now.
    virtual bool ManagerRuns() const = 0;
    // Whether other windows stacked above it cover all of it that lies on
    // the screen.
    virtual bool IsCovered() const = 0;
    // Whether another client holds the keyboard in a grab of its own and
    // covers the whole window, as a screen locker does while it locks. (A
    // grab that covers nothing, as a menu's or a key binding's, is no lock.)
    virtual bool IsLocked() const = 0;
    // Whether an unmap of the window is among the events read from the
    // display and not handed on yet.
    virtual bool IsUnmapQueued() const = 0;
};

// Watches the window and its display for their loss for as long as it lives:
// on X11 the window destroyed from outside (WindowDestroyedFromOutside) and
// the connection hanging up, which ends the process on the display's loss
// (X11WindowWatch); on Wayland the compositor's connection failing, which
// ends it so too (WaylandDisplayWatch). Make it with SDL's video started;
// drop it before SDL closes the display.
class WindowLossWatch {
public:
    virtual ~WindowLossWatch() = default;
};

} // namespace App
