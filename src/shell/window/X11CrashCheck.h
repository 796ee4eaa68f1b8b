#pragma once

namespace App {

// A library that meets a broken X connection before Xlib reports the break
// may crash on it: Mesa and SDL read some replies without checking them, and
// Xlib asserts on a request it can no longer make. Such a crash, while a
// connection of the process to the X server is broken, is the display's loss:
// the process ends as on any loss. Any other crash is handed on as if this
// check were not there, to the handler that was in place before (a
// sanitizer's) or to the signal's default action, so none is hidden. Checks
// SIGSEGV, SIGBUS, SIGABRT, SIGFPE and SIGILL. Installs once; call it before
// SDL's video starts, with DISPLAY as SDL will read it.
void InstallX11CrashCheck();

// The connection a watch of the display knows of (-1 for none), checked even
// once the socket no longer names its peer (as a TCP connection reset by an
// ended server does not).
void NoteWatchedX11Connection(int socket);

// Whether a socket of the process connected to the X server is broken: hung
// up, shut down by the server or in error. Async-signal-safe.
bool AnyX11ConnectionBroken();

} // namespace App
