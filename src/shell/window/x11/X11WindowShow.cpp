#include "shell/window/x11/X11WindowShow.h"

#include "shell/window/x11/X11WindowInfo.h"
#include "shell/window/x11/X11WindowState.h"

#include <X11/Xlib.h>

namespace App {

namespace {

constexpr auto LookAgain = std::chrono::milliseconds(100);

} // namespace

bool X11WindowShow::Show(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info) {
        return false;
    }
    m_Display = info->info.x11.display;
    m_Window = static_cast<unsigned long>(info->info.x11.window);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_Display, m_Window, &attributes) == 0) {
        return true; // gone already: nothing to show
    }
    m_Root = attributes.root;
    m_Screen = XScreenNumberOfScreen(attributes.screen);
    if (IsX11MapRedirected(m_Display, m_Root)) {
        // The manager maps it, and SDL hears of the map from the server as
        // of any other.
        Ask();
    } else {
        // The server maps it at once. SDL is handed the event it waits for
        // ahead of the server's, and gives the window the focus, as it does
        // where no manager would.
        XEvent mapped{};
        mapped.xmap.type = MapNotify;
        mapped.xmap.send_event = True;
        mapped.xmap.display = m_Display;
        mapped.xmap.event = m_Window;
        mapped.xmap.window = m_Window;
        XPutBackEvent(m_Display, &mapped);
        SDL_ShowWindow(window);
        m_AskedManager = X11ManagerOf(m_Display, m_Screen);
    }
    m_Asking = true;
    return true;
}

void X11WindowShow::KeepAsking(std::chrono::steady_clock::time_point now)
{
    if (!m_Asking || now < m_NextLook) {
        return;
    }
    m_NextLook = now + LookAgain;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_Display, m_Window, &attributes) == 0 || attributes.map_state != IsUnmapped) {
        // Mapped once: whoever unmaps it from now on (a minimise) means it.
        m_Asking = false;
        return;
    }
    if (!IsX11MapRedirected(m_Display, m_Root) || X11ManagerOf(m_Display, m_Screen) != m_AskedManager) {
        Ask();
    }
}

void X11WindowShow::Ask()
{
    m_AskedManager = X11ManagerOf(m_Display, m_Screen);
    XMapRaised(m_Display, m_Window);
    XFlush(m_Display);
}

} // namespace App
