#pragma once

#include "shell/app/QuitSignal.h" // DisplayLostExitStatus

#include <functional>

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
// error handler that takes the break of any X connection of the process as
// the display's loss: the game's X connections are all SDL's and its GL
// library's, opened through Xlib, and each is made to survive its break as
// it is opened. A write to a broken connection fails rather than raise
// SIGPIPE. Call it before SDL starts: SDL's own error handler then passes
// errors on to this one and puts this one back at its end, so errors still
// read while SDL closes the display are taken here too.
void InstallX11ErrorHandler();

// Until the game is launched a lost display has no game to quit: the thread
// that found the loss calls report (which says so) and ends the process
// with DisplayLostExitStatus, before any library can end it another way.
void EndProcessOnDisplayLoss(std::function<void()> report);

// From the game's launch on, a lost display is the game's to quit: the call
// that found the loss returns, the run reads IsX11DisplayLost, and a quit
// that does not end within the quit grace ends the process, saying so.
void LeaveDisplayLossToTheGame();

// Watches the window when it is an X11 one; nothing on other video drivers.
void WatchX11Window(SDL_Window* window);

// Whether the watched window was destroyed. Any thread.
bool IsX11WindowLost();

// Whether an X connection of the process broke. A break ends no call: the
// call that found it returns, and the calls after it on that connection do
// nothing. From then on nothing may wait on the display: SDL's window and
// video are left as they are for the process's end. Any thread.
bool IsX11DisplayLost();

} // namespace App
