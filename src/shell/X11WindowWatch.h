#pragma once

struct SDL_Window;

namespace App {

// A window destroyed from outside (a window manager's kill, another client's
// XDestroyWindow) must end the game as closing it does. Xlib's default answer
// to the errors that follow (BadWindow, BadDrawable on the next swap or
// request) is to end the process at once, with no shutdown and no save.

// Installs an Xlib error handler that takes those errors about the watched
// window as the window's loss and passes every other error on. Call it before
// SDL starts: SDL's own handler then passes errors on to this one and puts
// this one back at its end, so errors still read while SDL closes the
// display are taken here too.
void InstallX11ErrorHandler();

// Watches the window when it is an X11 one; nothing on other video drivers.
void WatchX11Window(SDL_Window* window);

// Whether the watched window was destroyed. Any thread.
bool IsX11WindowLost();

} // namespace App
