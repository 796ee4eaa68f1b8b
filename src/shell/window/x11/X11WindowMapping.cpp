#include "shell/window/x11/X11WindowMapping.h"

#include "shell/window/x11/X11WindowInfo.h"

#include <X11/Xlib.h>

namespace App {

X11WindowMapping::X11WindowMapping(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info) {
        return;
    }
    m_Display = info->info.x11.display;
    m_Window = static_cast<unsigned long>(info->info.x11.window);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool X11WindowMapping::IsMapChange(SDL_Event const& event) const
{
    if (m_Window == 0 || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return false;
    }
    XEvent const& raw = event.syswm.msg->msg.x11.event;
    return (raw.type == UnmapNotify && raw.xunmap.window == m_Window) ||
           (raw.type == MapNotify && raw.xmap.window == m_Window);
}

bool X11WindowMapping::CanBeSeen() const
{
    if (m_Window == 0) {
        return false;
    }
    XWindowAttributes attributes{};
    return XGetWindowAttributes(static_cast<Display*>(m_Display), m_Window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
}

} // namespace App
