#pragma once

struct SDL_Window;

namespace App {

// A window destroyed from outside (another client's XDestroyWindow, as
// xdotool windowclose does) must end the game as closing it does. Xlib's
// default answer to the errors that follow (BadWindow, BadDrawable on the
// next swap or request) is to end the process at once, with no shutdown and
// no save. So is its answer to the connection breaking (the game's client
// killed with XKillClient, as a window manager's kill and xkill do, or the X
// server ended): it prints a line and exits from inside whichever call found
// the break, while the game thread still runs.

// Installs an Xlib error handler that takes those errors about the watched
// window as the window's loss and passes every other error on, and an I/O
// error handler that takes the break of the watched window's connection as
// the display's loss (and leaves Xlib's message and exit to any other). A
// write to a broken connection fails rather than raise SIGPIPE. Call it
// before SDL starts: SDL's own error handler then passes errors on to this
// one and puts this one back at its end, so errors still read while SDL
// closes the display are taken here too.
void InstallX11ErrorHandler();

// Watches the window when it is an X11 one; nothing on other video drivers.
// A break of its connection no longer ends the process: the call that found
// it returns, and the calls after it on that connection do nothing.
void WatchX11Window(SDL_Window* window);

// Whether the watched window was destroyed. Any thread.
bool IsX11WindowLost();

// Whether the watched window's connection to its display broke. From then
// on nothing may wait on the display: SDL's window and video are left as
// they are for the process's end. Any thread.
bool IsX11DisplayLost();

} // namespace App
