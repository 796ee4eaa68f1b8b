#include "shell/X11WindowWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <signal.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

// Last: Xlib's internal header defines macros (min, max) that would clash.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace App {

namespace {

// Read by the handlers, which may run on any thread that talks to the
// display and must make no X calls of their own.
std::atomic<unsigned long> s_Window{0};
std::atomic<Display*> s_Display{nullptr};
std::atomic<bool> s_Lost{false};
std::atomic<bool> s_DisplayLost{false};
// The watched display's output buffer, in bytes.
std::atomic<std::ptrdiff_t> s_BufferSize{0};
XErrorHandler s_Previous = nullptr;
XIOErrorHandler s_PreviousIO = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    bool const aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && error->resourceid != 0 && error->resourceid == s_Window.load()) {
        s_Lost = true;
        return 0;
    }
    return s_Previous != nullptr ? s_Previous(display, error) : 0;
}

// Xlib calls this first, then the display's exit handler. The watched
// display's loss is the game's to report; any other keeps Xlib's message
// (and its exit, by its default exit handler).
int OnXIOError(Display* display)
{
    if (display != nullptr && display == s_Display.load()) {
        s_DisplayLost = true;
        return 0;
    }
    return s_PreviousIO != nullptr ? s_PreviousIO(display) : 0;
}

// Returning, rather than exiting, lets the call that found the break return
// too: the main loop then quits as after a close. Xlib sends nothing more
// on the connection, but the requests made from here on (SDL makes some in
// the call that found the break) still go to its output buffer, and a buffer
// left lent to xcb (as Mesa's swaps leave it) has no room: Xlib would then
// hand out a null request. The buffer is given its room back; what is
// written there goes nowhere.
void OnXIOErrorExit(Display* display, void* /*data*/)
{
    s_DisplayLost = true;
    display->bufptr = display->buffer;
    display->bufmax = display->buffer + s_BufferSize.load();
}

// Does nothing: the write that raised it fails instead.
extern "C" void OnBrokenPipe(int) {}

} // namespace

void InstallX11ErrorHandler()
{
    XErrorHandler const previous = XSetErrorHandler(OnXError);
    if (previous != OnXError) {
        s_Previous = previous;
    }
    XIOErrorHandler const previousIO = XSetIOErrorHandler(OnXIOError);
    if (previousIO != OnXIOError) {
        s_PreviousIO = previousIO;
    }
    // A write to the broken connection raises SIGPIPE, whose default ends
    // the process before anyone sees the break. A handler, unlike ignoring
    // the signal, is not passed on to the programs the game starts.
    struct sigaction action {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

void WatchX11Window(SDL_Window* window)
{
    s_Lost = false;
    s_DisplayLost = false;
    s_Window = 0;
    s_Display = nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* const display = info.info.x11.display;
    // A flush takes the buffer back from xcb, where it has its full room.
    XLockDisplay(display);
    XFlush(display);
    s_BufferSize = display->bufmax - display->buffer;
    XUnlockDisplay(display);
    XSetIOErrorExitHandler(display, OnXIOErrorExit, nullptr);
    s_Window = static_cast<unsigned long>(info.info.x11.window);
    s_Display = display;
}

bool IsX11WindowLost() { return s_Lost.load(); }

bool IsX11DisplayLost() { return s_DisplayLost.load(); }

} // namespace App

// Mesa's software swap sends the picture in pieces that fit the connection's
// request limit, which xcb answers 0 once the connection broke: the piece
// size then wraps, and a swap begun after the break spins for seconds or
// tens of seconds, by the window's width, with the game thread inside it.
// Another thread may find the break at any moment before the swap reads the
// limit, so no check of ours can come first. A
// broken connection drops every request whatever the limit says: it answers
// a usual server's limit here, the swap sends pieces that go nowhere, and
// returns. Defined in the program, this takes the place of xcb's own for
// every library in the process; a live connection answers as xcb does.
extern "C" std::uint32_t xcb_get_maximum_request_length(xcb_connection_t* connection)
{
    // 16 MiB in 4-byte units, what a server with big requests allows; small
    // enough for callers that count it in bytes in an int.
    constexpr std::uint32_t UsualLimit = 4194303;
    using Length = std::uint32_t (*)(xcb_connection_t*);
    static Length const xcbLength = reinterpret_cast<Length>(dlsym(RTLD_NEXT, "xcb_get_maximum_request_length"));
    std::uint32_t const length = xcbLength != nullptr ? xcbLength(connection) : 0;
    return length != 0 ? length : UsualLimit;
}
