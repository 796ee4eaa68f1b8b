#pragma once

#include <functional>

namespace App {

// A library that meets a broken X connection before Xlib reports the break
// may crash on it: Mesa and SDL read some replies without checking them, and
// Xlib asserts on a request it can no longer make. Such a crash, while the
// connection of the window's display is broken, is the display's loss: the
// process ends as on any loss. Any other crash is handed on as if this check
// were not there, to the handler that was in place before (a sanitizer's) or
// to the signal's default action, so none is hidden: a crash while only
// another connection is broken (SDL's second one, killed alone), and any
// signal another process sent (kill -SEGV from outside), stays what it is.
// Checks SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL. Installs once; call it
// before SDL's video starts.
void InstallX11CrashCheck();

// Runs open (the start of SDL's video) and notes the X connections it made:
// the sockets opened meanwhile that reach the X server DISPLAY names, each
// known from then on by its identity, not by its peer (a TCP connection
// reset by an ended server no longer names one). The first is taken for the
// window's display (SDL opens its display first, then a second connection
// for its wake-ups) until NoteWindowX11Connection says which it is. Forgets
// those of an earlier start.
void NoteX11ConnectionsMadeBy(std::function<void()> const& open);

// The connection of the window's display, as the window's SDL gives it.
void NoteWindowX11Connection(int socket);

// Whether the connection of the window's display, as noted, is broken: hung
// up, shut down by the server or in error. False when none is noted, or its
// descriptor is no longer that socket. Async-signal-safe.
bool WindowX11ConnectionBroken();

// The TCP port of the X server the display name reaches over the network
// (6000 plus the display's number, whatever its screen); -1 for a local
// display or a name that cannot be read.
int X11TcpPortOf(char const* displayName);

} // namespace App
