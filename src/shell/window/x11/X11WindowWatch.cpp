#include "shell/window/x11/X11WindowWatch.h"

#include "shell/signals/QuitSignal.h"
#include "shell/window/x11/X11CrashCheck.h"
#include "shell/window/x11/X11WindowInfo.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace App {

namespace {

// Read by the handlers, which may run on any thread that talks to the
// display and must make no X calls of their own.
std::atomic<unsigned long> s_Window{0};
std::atomic<bool> s_Lost{false};
XErrorHandler s_Previous = nullptr;

int OnXError(Display* display, XErrorEvent* error)
{
    bool const aboutWindow = error->error_code == BadWindow || error->error_code == BadDrawable;
    if (aboutWindow && error->resourceid != 0 && error->resourceid == s_Window.load()) {
        s_Lost = true;
        return 0;
    }
    return s_Previous != nullptr ? s_Previous(display, error) : 0;
}

// Xlib calls this on the break of any connection; the process ends here,
// with Xlib's lock held and nothing returned into it.
int OnXIOError(Display* display)
{
    EndProcessOnDisplayLoss(DisplayLossFinder::XlibIOError, 0, ConnectionNumber(display));
}

// SDL passes each X event on as a system event while those are enabled: the
// watched window's DestroyNotify is its loss.
int OnSDLEvent(void* /*unused*/, SDL_Event* event)
{
    if (event->type == SDL_SYSWMEVENT && event->syswm.msg != nullptr &&
        event->syswm.msg->subsystem == SDL_SYSWM_X11) {
        XEvent const& x = event->syswm.msg->msg.x11.event;
        if (x.type == DestroyNotify && x.xdestroywindow.window != 0 && x.xdestroywindow.window == s_Window.load()) {
            s_Lost = true;
        }
    }
    return 1;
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
        InstallX11CrashCheck();
        // A write to the broken connection raises SIGPIPE, whose default ends
        // the process before anyone sees the break: the write fails instead,
        // and Xlib then reports it.
        InstallBrokenPipeHandler();
    });
}

void WatchX11Window(SDL_Window* window)
{
    s_Lost = false;
    s_Window = 0;
    if (std::optional<SDL_SysWMinfo> const info = X11InfoOf(window)) {
        s_Window = static_cast<unsigned long>(info->info.x11.window);
        NoteWindowX11Connection(ConnectionNumber(info->info.x11.display));
        // Once, however often the window is watched.
        SDL_DelEventWatch(OnSDLEvent, nullptr);
        SDL_AddEventWatch(OnSDLEvent, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    }
}

void AnswerX11UnmapWait(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info || (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) == 0) {
        return;
    }
    // Ahead of anything the server sends: a live window's own UnmapNotify
    // comes later, once SDL has the window hidden (or gone), and changes
    // nothing.
    XEvent unmapped{};
    unmapped.xunmap.type = UnmapNotify;
    unmapped.xunmap.send_event = True;
    unmapped.xunmap.display = info->info.x11.display;
    unmapped.xunmap.event = info->info.x11.window;
    unmapped.xunmap.window = info->info.x11.window;
    XPutBackEvent(info->info.x11.display, &unmapped);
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
    int const connection = ConnectionNumber(info->info.x11.display);
    try {
        m_Thread = ZUtil::Thread([this, connection] { Run(connection); }, ZUtil::SmallStackBytes);
    } catch (ZUtil::ThreadRefusedException const& error) {
        // Xlib still hears of a break at its next call on the connection.
        ZUtil::Log("The display's hang-up is not watched: its thread cannot be made: " + ZUtil::MessageOf(error));
    }
}

X11HangUpWatch::~X11HangUpWatch()
{
    if (m_Thread.Joinable()) {
        std::uint64_t const one = 1;
        [[maybe_unused]] ssize_t const written = ::write(m_Stop, &one, sizeof one);
        m_Thread.Join();
    }
    if (m_Stop >= 0) {
        ::close(m_Stop);
    }
}

void X11HangUpWatch::Run(int connection)
{
    // Asking only for the peer's shutdown still reports a hang-up or an
    // error; nothing of the connection is read here.
    pollfd watched[2] = {{connection, POLLRDHUP, 0}, {m_Stop, POLLIN, 0}};
    for (;;) {
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if ((watched[1].revents & POLLIN) != 0 || (watched[0].revents & POLLNVAL) != 0) {
            return;
        }
        if ((watched[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
            EndProcessOnDisplayLoss(DisplayLossFinder::HangUpWatch);
        }
    }
}

bool IsX11WindowLost() { return s_Lost.load(); }

} // namespace App
