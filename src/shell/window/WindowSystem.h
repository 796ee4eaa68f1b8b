#pragma once

#include "shell/view/DrawnArea.h"
#include "shell/view/GLContextKind.h"
#include "shell/window/ScreenArea.h"

#include <SDL_video.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

union SDL_Event;

namespace App {

// What a window run asks of the window system its window lives on, in one
// place: X11's forms are in x11/, Wayland's in wayland/, and where the
// window is neither's (or a form does not take it), SDL's own serve. Each
// per-window object is made for the window as SDL's current video driver
// has it. Nothing of X's or EGL's headers comes through here: they define
// None and Bool.

// --- SDL's video start

// The refused run's line, without "rux: ", for a display error in words.
using WindowRefusalText = std::string (*)(std::string const& error);

// Runs `start` (SDL's video start) with the window systems ready for it,
// and answers what it answered. First X11's error handlers: an X error never
// ends the run, the loss of any X connection of the game's, from the first,
// ends it on its own path, and a crash while the window's connection is
// broken is that loss (X11ErrorLog, X11WindowWatch, X11CrashCheck); an X
// error while the window is made refuses the run with refusalText's line.
// SDL is kept to the X screen DISPLAY names, and the X connections `start`
// makes are noted as the game's. Installs the handlers once.
int StartWindowSystemVideo(WindowRefusalText refusalText, std::function<int()> const& start);

// What is wrong with an X display's name (DISPLAY's) where its server
// cannot tell, as Xlib says only that it could not open it: the name
// malformed, or a screen its server does not have (X11DisplayName). None
// when nothing is wrong that way.
std::optional<std::string> DisplayNameFault(std::string const& name);

// The work area (the screen less its panels and docks) the desktop announces
// for the window's display; none when it announces none. On X11 the current
// desktop's, as the window manager announces it on the root window (SDL
// reads the first desktop's whichever is current). Needs SDL's video started.
std::optional<ScreenArea> AnnouncedWorkArea();

// --- Making the window

// While one lives, an X error ends the process at once as a refused run
// (X11WindowMaking): SDL would go on to draw in the window the server did
// not make. X errors come on any X connection of the process, whichever
// driver SDL took, so the X11 form serves every window.
class WindowMaking {
public:
    virtual ~WindowMaking() = default;
    // Waits for the server's answer to every request the window's
    // connection has made, so that an error of the making is met while the
    // making lasts. Nothing for a window that is not an X11 one.
    virtual void Settle(SDL_Window* window) const = 0;
};
std::unique_ptr<WindowMaking> WatchWindowMaking();

// The visual the window's context (current on the calling thread) draws
// for, where the window must be made again in it (an X11 window of another
// visual: WindowVisual); none otherwise.
std::optional<unsigned long> VisualTheWindowNeeds(SDL_Window* window);

// --- Showing and hiding the window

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
// Shows the window: X11's form on an X11 window, SDL's show elsewhere.
std::unique_ptr<WindowShow> ShowWindow(SDL_Window* window);

// Call right before SDL hides the window: its hide then never waits on the
// server, which never answers for a window destroyed from outside
// (AnswerX11UnmapWait).
void LetSDLHideWithoutWaiting(SDL_Window* window);

// --- Drawing in the window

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
// Made with the window's context of that kind current on the calling thread,
// leaving it current as it was. Throws ZUtil::OpenGLESException when the X11
// form's surface cannot be made.
std::unique_ptr<WindowDrawing> MakeWindowDrawing(SDL_Window* window, GLContextKind kind);

// --- Whether the window can be seen

// What an event tells of the window, as far as its being seen and focused
// goes.
enum class WindowNews {
    Nothing,
    // The window was unmapped (minimised, say, or taken out of or into a
    // window manager's frame, which SDL reports as nothing).
    Unmapped,
    // What can be seen is worth asking again: the window was mapped or
    // reparented, a mark of its state, the current desktop or the manager's
    // check window changed, or SDL told of a change.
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
    // Whether an unmap of the window is among the events read from the
    // display and not handed on yet.
    virtual bool IsUnmapQueued() const = 0;
};
std::unique_ptr<WindowMapping> WatchWindowMapping(SDL_Window* window);

// --- The window's and the display's loss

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
std::unique_ptr<WindowLossWatch> WatchWindowLoss(SDL_Window* window);

// Whether the watched window was destroyed from outside (another client's
// XDestroyWindow, say): the game then closes as when its window is closed.
// Any thread.
bool WindowDestroyedFromOutside();

// From here on the run is closing: a display error is printed as met while
// the game closed, not as one the game goes on after. Any thread.
void NoteWindowRunClosing();

} // namespace App
