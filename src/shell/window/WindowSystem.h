#pragma once

#include "shell/view/GLContextKind.h"
#include "shell/window/ScreenArea.h"
#include "shell/window/WindowSystemObjects.h"

#include <SDL_video.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace App {

// What a window run asks of the window system its window lives on, in one
// place: X11's forms are in x11/, Wayland's in wayland/, and where the
// window is neither's (or a form does not take it), SDL's own serve
// (SDLWindowForms). Each object is made for the window as SDL's current
// video driver has it (WindowSystemObjects.h). Nothing of X's or EGL's
// headers comes through here: they define None and Bool.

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
// makes are noted as the game's. libwayland's messages go out as the game's
// lines (WaylandLog). Installs the handlers once.
int StartWindowSystemVideo(WindowRefusalText refusalText, std::function<int()> const& start);

// What is wrong with an X display's name (DISPLAY's) where its server
// cannot tell, as Xlib says only that it could not open it: the name
// malformed, or a screen its server does not have (X11DisplayName). None
// when nothing is wrong that way.
std::optional<std::string> DisplayNameFault(std::string const& name);

// Why SDL's Wayland driver cannot use the compositor it would connect to,
// asked before SDL is, in words that say what the compositor did: none
// answers there, it broke the connection or never answered the look (SDL's
// start would crash or wait for good), or it offers no input seat or no
// surfaces (SDL's start would crash: WaylandCompositorCheck). None when it
// can be used. Call it within StartWindowSystemVideo's start, and only where
// Wayland's is the driver SDL would try next: it may take 5 seconds.
std::optional<std::string> WaylandDisplayFault();

// The work area (the screen less its panels and docks) the desktop announces
// for SDL's display; none when it announces none. On X11 the current
// desktop's on the screen DISPLAY names, as the window manager announces it
// on the root window (SDL reads the first desktop's whichever is current).
// Needs SDL's video started.
std::optional<ScreenArea> AnnouncedWorkArea(int display);

// --- Making the window

// X11's form (X11WindowMaking) whatever the driver: X errors come on any X
// connection of the process, whichever driver SDL took.
std::unique_ptr<WindowMaking> WatchWindowMaking();

// The visual the window's context (current on the calling thread) draws
// for, where the window must be made again in it (an X11 window of another
// visual: WindowVisual); none otherwise.
std::optional<unsigned long> VisualTheWindowNeeds(SDL_Window* window);

// --- Showing and hiding the window

// Shows the window: X11's form on an X11 window, SDL's show elsewhere.
std::unique_ptr<WindowShow> ShowWindow(SDL_Window* window);

// Call right before SDL hides the window: its hide then never waits on the
// server, which never answers for a window destroyed from outside
// (AnswerX11UnmapWait).
void LetSDLHideWithoutWaiting(SDL_Window* window);

// --- Drawing in the window

// X11's form on an X11 window, the window's own framebuffer elsewhere. Made
// with the window's context of that kind current on the calling thread,
// leaving it current as it was. Throws ZUtil::OpenGLESException when the X11
// form's surface cannot be made.
std::unique_ptr<WindowDrawing> MakeWindowDrawing(SDL_Window* window, GLContextKind kind);

// --- Whether the window can be seen

// X11's form on an X11 window, SDL's word elsewhere.
std::unique_ptr<WindowMapping> WatchWindowMapping(SDL_Window* window);

// --- The window's and the display's loss

// X11's watches and Wayland's, each of a window of its own system.
std::unique_ptr<WindowLossWatch> WatchWindowLoss(SDL_Window* window);

// Whether the watched window was destroyed from outside (another client's
// XDestroyWindow, say): the game then closes as when its window is closed.
// Any thread.
bool WindowDestroyedFromOutside();

// From here on the run is closing: a display error is printed as met while
// the game closed, not as one the game goes on after. Any thread.
void NoteWindowRunClosing();

} // namespace App
