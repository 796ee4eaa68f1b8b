#pragma once

#include "shell/window/DisplayLossEnding.h"
#include "shell/window/WindowSystemObjects.h"
#include "util/Thread.h"


struct SDL_Window;

namespace App {

// A window destroyed from outside (another client's XDestroyWindow, as
// xdotool windowclose does) must end the game as closing it does. Xlib's
// default answer to the errors that follow (BadWindow, BadDrawable on the
// next swap or request) is to end the process at once, with no shutdown and
// no save. Its answer to the connection breaking (the game's client killed
// with XKillClient, as a window manager's kill and xkill do, or the X server
// ended) is to print a line and exit from inside whichever call found the
// break: the game's answer is the display-lost ending instead.

// Installs an Xlib error handler that takes those errors about the watched
// window as the window's loss and passes every other error on, and an I/O
// error handler that ends the process on the display's loss
// (EndProcessOnDisplayLoss) without returning into Xlib, for the break of
// any X connection of the process (the game's are all SDL's and its GL
// library's, opened through Xlib). Installs the crash check of a broken
// connection too (InstallX11CrashCheck). A write to a broken connection
// fails rather than raise SIGPIPE. Call it before SDL starts: SDL's own error
// handler then passes errors on to this one. It installs once; later calls
// do nothing.
void InstallX11ErrorHandler();

// Watches the window when it is an X11 one, and notes its connection as the
// window's display for the crash check; nothing on other video drivers. Its
// DestroyNotify counts as its loss too: a window destroyed with its parent
// (reparented into another client's window, which that client's end
// destroys) is never unmapped, and neither SDL nor the GL library says a word
// of it. Call it with SDL's video started.
void WatchX11Window(SDL_Window* window);

// SDL hides a window (as it does first when it destroys one) by unmapping it
// and then waiting for the server's UnmapNotify. A window already destroyed
// from outside, never unmapped, gets none; SDL waits all the same when it
// takes the window for mapped, and it reads that from attributes its failed
// query of the gone window left unset: whatever the stack held there (what
// the intro's calls leave, say) decides, and the wait is for ever. Queues the
// event SDL waits for, so that its hide never waits on the server: call it
// right before SDL hides the window. Nothing for a window that is not an X11
// one, or that SDL will not hide (not shown).
void AnswerX11UnmapWait(SDL_Window* window);

// Watches the window's connection for the display hanging up, on a thread
// of its own, for as long as it lives. Xlib hears of a break only when a call
// reads or writes the connection, and a break that comes while every thread
// that talks to the display waits inside a library for a reply (Xlib's and
// Mesa's waits on one connection) may never be read: the hang-up ends the
// process on the display's loss all the same. A server reached over TCP
// that ended shuts the connection down for reading, which counts too.
// Nothing on other video drivers. Stop it before SDL closes the display.
class X11HangUpWatch final : public WindowLossWatch {
public:
    explicit X11HangUpWatch(SDL_Window* window);
    ~X11HangUpWatch() override;
    X11HangUpWatch(X11HangUpWatch const&) = delete;
    X11HangUpWatch& operator=(X11HangUpWatch const&) = delete;

private:
    void Run(int connection);

    int m_Stop = -1; // an eventfd that ends the watch
    ZUtil::Thread m_Thread;
};

// Whether the watched window was destroyed. Any thread.
bool IsX11WindowLost();

} // namespace App
