#pragma once

#include "shell/app/QuitSignal.h" // DisplayLostExitStatus

#include <functional>
#include <thread>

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
// read while SDL closes the display are taken here too. It installs once;
// later calls do nothing.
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

// Watches the window's connection for the display hanging up, on a thread
// of its own, for as long as it lives. Xlib hears of a break only when a call
// reads or writes the connection, and a break that comes while every thread
// that talks to the display waits inside a library for a reply (Xlib's and
// Mesa's waits on one connection) may never be read: the hang-up is taken as
// the display's loss all the same, so the run ends on its path or, stuck, by
// the quit grace. Nothing on other video drivers. Stop it before SDL closes
// the display.
class X11HangUpWatch {
public:
    explicit X11HangUpWatch(SDL_Window* window);
    ~X11HangUpWatch();
    X11HangUpWatch(X11HangUpWatch const&) = delete;
    X11HangUpWatch& operator=(X11HangUpWatch const&) = delete;

private:
    void Run(int connection);

    int m_Stop = -1; // an eventfd that ends the watch
    std::thread m_Thread;
};

// Whether the watched window was destroyed. Any thread.
bool IsX11WindowLost();

// Whether an X connection of the process broke. A break ends no call: the
// call that found it returns, and the calls after it on that connection do
// nothing. From then on nothing may wait on the display: SDL's window and
// video are left as they are for the process's end. Any thread.
bool IsX11DisplayLost();

} // namespace App
