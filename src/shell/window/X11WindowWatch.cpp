#include "shell/window/X11WindowWatch.h"

#include "shell/app/QuitSignal.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

// Last: Xlib's internal header defines macros (min, max) that would clash.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace App {

namespace {

// Read by the handlers, which may run on any thread that talks to the
// display and must make no X calls of their own.
std::atomic<unsigned long> s_Window{0};
std::atomic<bool> s_Lost{false};
std::atomic<bool> s_DisplayLost{false};
XErrorHandler s_Previous = nullptr;

std::mutex s_EndingMutex;
// Set until the game is launched: what to say before the process ends.
std::function<void()> s_ReportBeforeLaunch;

int OnXError(Display* display, XErrorEvent* error)
{
    bool const aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && error->resourceid != 0 && error->resourceid == s_Window.load()) {
        s_Lost = true;
        return 0;
    }
    return s_Previous != nullptr ? s_Previous(display, error) : 0;
}

// The break of an X connection, found by Xlib or by a reply the connection
// will never give, is the display's loss: before the launch the process ends
// here, after it the game quits.
void TakeConnectionBreak()
{
    s_DisplayLost = true;
    std::function<void()> report;
    {
        std::lock_guard lock(s_EndingMutex);
        report = s_ReportBeforeLaunch;
    }
    if (report) {
        // One thread says it and ends the process; another finding the
        // break meanwhile waits for that end.
        static std::atomic<bool> ending{false};
        if (ending.exchange(true)) {
            for (;;) {
                ::pause();
            }
        }
        report();
        std::_Exit(DisplayLostExitStatus);
    }
    StartQuitGraceForDisplayLoss();
}

// Xlib calls this first, then the display's exit handler. Every connection
// is the game's: its loss is the game's to report, without Xlib's message.
int OnXIOError(Display* /*display*/)
{
    TakeConnectionBreak();
    return 0;
}

// Returning, rather than exiting, lets the call that found the break return
// too: the main loop then quits as after a close. Xlib sends nothing more
// on the connection, but the requests made from here on (SDL makes some in
// the call that found the break) still go to its output buffer, and a buffer
// left lent to xcb (as Mesa's swaps leave it) has no room: Xlib would then
// hand out a null request. The buffer is given its room back (its size came
// with the handler); what is written there goes nowhere. Xlib also took the
// display's lock for the exit it expected, and never gives it back: it is
// given back here, or the next call on the display from any other thread
// would wait for it for ever.
void OnXIOErrorExit(Display* display, void* bufferSize)
{
    s_DisplayLost = true;
    display->bufptr = display->buffer;
    display->bufmax = display->buffer + reinterpret_cast<std::ptrdiff_t>(bufferSize);
    XUnlockDisplay(display);
}

// Does nothing: the write that raised it fails instead.
extern "C" void OnBrokenPipe(int) {}

// What SDL knows of the window, when it is an X11 one.
std::optional<SDL_SysWMinfo> X11InfoOf(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) {
        return std::nullopt;
    }
    return info;
}

// A connection just opened is made to survive its break.
void SurviveBreakOf(Display* display)
{
    // A flush takes the buffer back from xcb, where it has its full room.
    XLockDisplay(display);
    XFlush(display);
    std::ptrdiff_t const bufferSize = display->bufmax - display->buffer;
    XUnlockDisplay(display);
    XSetIOErrorExitHandler(display, OnXIOErrorExit, reinterpret_cast<void*>(bufferSize));
}

} // namespace

void InstallX11ErrorHandler()
{
    // Once: installed again after SDL started, the handler would pass errors
    // on to SDL's, which passes them back to it.
    static std::once_flag installed;
    std::call_once(installed, [] {
        s_Previous = XSetErrorHandler(OnXError);
        XSetIOErrorHandler(OnXIOError);
        // A write to the broken connection raises SIGPIPE, whose default ends
        // the process before anyone sees the break. A handler, unlike ignoring
        // the signal, is not passed on to the programs the game starts.
        struct sigaction action {};
        action.sa_handler = OnBrokenPipe;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGPIPE, &action, nullptr);
    });
}

void EndProcessOnDisplayLoss(std::function<void()> report)
{
    std::lock_guard lock(s_EndingMutex);
    s_ReportBeforeLaunch = std::move(report);
}

void LeaveDisplayLossToTheGame()
{
    std::lock_guard lock(s_EndingMutex);
    s_ReportBeforeLaunch = nullptr;
}

void WatchX11Window(SDL_Window* window)
{
    s_Lost = false;
    s_Window = 0;
    if (std::optional<SDL_SysWMinfo> const info = X11InfoOf(window)) {
        s_Window = static_cast<unsigned long>(info->info.x11.window);
    }
}

X11HangUpWatch::X11HangUpWatch(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info) {
        return;
    }
    m_Stop = ::eventfd(0, EFD_CLOEXEC);
    if (m_Stop < 0) {
        return;
    }
    m_Thread = std::thread(&X11HangUpWatch::Run, this, ConnectionNumber(info->info.x11.display));
}

X11HangUpWatch::~X11HangUpWatch()
{
    if (m_Thread.joinable()) {
        std::uint64_t const one = 1;
        [[maybe_unused]] ssize_t const written = ::write(m_Stop, &one, sizeof one);
        m_Thread.join();
    }
    if (m_Stop >= 0) {
        ::close(m_Stop);
    }
}

void X11HangUpWatch::Run(int connection)
{
    // Asking for no events still reports a hang-up or an error; nothing of
    // the connection is read here.
    pollfd watched[2] = {{connection, 0, 0}, {m_Stop, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((watched[1].revents & POLLIN) != 0) {
            return;
        }
        if ((watched[0].revents & (POLLHUP | POLLERR)) != 0) {
            TakeConnectionBreak();
            return;
        }
    }
}

bool IsX11WindowLost() { return s_Lost.load(); }

bool IsX11DisplayLost() { return s_DisplayLost.load(); }

} // namespace App

// Xlib's default answer to a broken connection is its exit, chosen for each
// connection as it opens, and SDL opens its connections (two of them) in its
// start, before there is a window to find them by. Defined in the program,
// this takes the place of Xlib's own for every library in the process: each
// connection is opened by Xlib and then made to survive its break.
extern "C" Display* XOpenDisplay(char const* name)
{
    using Open = Display* (*)(char const*);
    static Open const xlibOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "XOpenDisplay"));
    Display* const display = xlibOpen != nullptr ? xlibOpen(name) : nullptr;
    if (display != nullptr) {
        App::SurviveBreakOf(display);
    }
    return display;
}

// SDL reads the modifier map it asks for when the window gains the focus
// without checking it, and a broken connection gives none: an empty map,
// made without the server, takes its place (SDL frees it as its own). Once
// the display is known lost the server is not asked at all: Xlib, whose
// exit on the break was not taken, would read on into a reply cut short.
extern "C" XModifierKeymap* XGetModifierMapping(Display* display)
{
    using Get = XModifierKeymap* (*)(Display*);
    static Get const xlibGet = reinterpret_cast<Get>(dlsym(RTLD_NEXT, "XGetModifierMapping"));
    XModifierKeymap* const map = xlibGet != nullptr && !App::IsX11DisplayLost() ? xlibGet(display) : nullptr;
    return map != nullptr ? map : XNewModifiermap(0);
}

// Mesa's GLX, as it starts on a display (in SDL_CreateWindow), reads the
// replies of its questions to the server without checking them, and a
// broken connection gives none: a break that Xlib has not seen yet would end
// the process inside the library. Every reply of every X library is waited
// for here: one that a broken connection will never give is the display's
// loss, taken before the caller sees the null. Defined in the program, this
// takes the place of xcb's own for every library in the process.
extern "C" void* xcb_wait_for_reply(xcb_connection_t* connection, unsigned int request, xcb_generic_error_t** error)
{
    using Wait = void* (*)(xcb_connection_t*, unsigned int, xcb_generic_error_t**);
    static Wait const xcbWait = reinterpret_cast<Wait>(dlsym(RTLD_NEXT, "xcb_wait_for_reply"));
    void* const reply = xcbWait != nullptr ? xcbWait(connection, request, error) : nullptr;
    if (reply == nullptr && xcb_connection_has_error(connection) != 0) {
        App::TakeConnectionBreak();
    }
    return reply;
}

// Mesa's software swap sends the picture in pieces that fit the connection's
// request limit, which xcb answers 0 once the connection broke: the piece
// size then wraps, and a swap begun after the break spins for seconds or
// tens of seconds, by the window's width, with the game thread inside it.
// Another thread may find the break at any moment before the swap reads the
// limit, so no check of ours can come first. A broken connection drops
// every request whatever the limit says: it answers a usual server's limit
// here, the swap sends pieces that go nowhere, and returns. Defined in the program, this takes the place of xcb's own for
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
