#include "shell/window/x11/X11WindowMapping.h"

#include "shell/window/x11/X11WindowCover.h"
#include "shell/window/x11/X11WindowInfo.h"
#include "shell/window/x11/XcbReply.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <iterator>

namespace App {

namespace {

// Focus changes SDL itself passes over: those of a grab (a global hotkey),
// of a window inside this one, and of the window under the pointer while
// the focus follows it.
bool IsCounted(XFocusChangeEvent const& focus)
{
    return focus.mode != NotifyGrab && focus.mode != NotifyUngrab && focus.detail != NotifyInferior &&
           focus.detail != NotifyPointer;
}

struct UnmapLook {
    Window window;
    bool found;
};

// Notes an unmap of the window and takes no event out of the queue.
Bool NoteUnmap(Display* /*display*/, XEvent* event, XPointer look)
{
    auto* const unmap = reinterpret_cast<UnmapLook*>(look);
    unmap->found = unmap->found || (event->type == UnmapNotify && event->xunmap.window == unmap->window);
    return False;
}

} // namespace

X11WindowMapping::X11WindowMapping(SDL_Window* window)
{
    std::optional<SDL_SysWMinfo> const info = X11InfoOf(window);
    if (!info) {
        return;
    }
    Display* const display = info->info.x11.display;
    m_Display = display;
    m_Window = static_cast<unsigned long>(info->info.x11.window);
    m_Root = DefaultRootWindow(display);
    m_RootAtoms[0] = XInternAtom(display, "_NET_CURRENT_DESKTOP", False);
    m_RootAtoms[1] = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    m_StateAtoms[0] = XInternAtom(display, "WM_STATE", False);
    m_StateAtoms[1] = XInternAtom(display, "_NET_WM_STATE", False);
    m_StateAtoms[2] = XInternAtom(display, "_NET_WM_DESKTOP", False);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

WindowNews X11WindowMapping::Read(SDL_Event const& event)
{
    if (m_Window == 0 || event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
        event.syswm.msg->subsystem != SDL_SYSWM_X11) {
        return WindowNews::Nothing;
    }
    XEvent const& raw = event.syswm.msg->msg.x11.event;
    switch (raw.type) {
    case UnmapNotify:
        if (raw.xunmap.window != m_Window) {
            return WindowNews::Nothing;
        }
        m_UnmapSerial = raw.xunmap.serial;
        return WindowNews::Unmapped;
    case MapNotify: return raw.xmap.window == m_Window ? WindowNews::StateChanged : WindowNews::Nothing;
    case ReparentNotify:
        return raw.xreparent.window == m_Window ? WindowNews::StateChanged : WindowNews::Nothing;
    case PropertyNotify: {
        Window const window = raw.xproperty.window;
        Atom const atom = raw.xproperty.atom;
        auto const among = [atom](auto const& atoms) {
            return std::find(std::begin(atoms), std::end(atoms), atom) != std::end(atoms);
        };
        // SDL asks for the root's property changes itself.
        bool const marks = (window == m_Window && among(m_StateAtoms)) || (window == m_Root && among(m_RootAtoms));
        return marks ? WindowNews::StateChanged : WindowNews::Nothing;
    }
    // The game's window and the one its picture is drawn in, inside it, are
    // the only windows of this connection that are ever shown.
    case Expose: return raw.xexpose.count == 0 ? WindowNews::Exposed : WindowNews::Nothing;
    case ButtonPress:
        if (raw.xbutton.window == m_Window) {
            NotePointer(raw.xbutton.x_root, raw.xbutton.y_root);
            TakeFocusWhereNoManager(raw.xbutton.time);
        }
        return WindowNews::Nothing;
    case MotionNotify:
        if (raw.xmotion.window == m_Window) {
            NotePointer(raw.xmotion.x_root, raw.xmotion.y_root);
        }
        return WindowNews::Nothing;
    case EnterNotify:
        if (raw.xcrossing.window != m_Window) {
            return WindowNews::Nothing;
        }
        NotePointer(raw.xcrossing.x_root, raw.xcrossing.y_root);
        // From a window inside this one is no entering; a grab's crossing is
        // no move of the pointer's.
        if (raw.xcrossing.mode == NotifyNormal && raw.xcrossing.detail != NotifyInferior) {
            TakeFocusFromThePointerWhereNoManager(raw.xcrossing.time);
        }
        return WindowNews::Nothing;
    case LeaveNotify:
        if (raw.xcrossing.window != m_Window) {
            return WindowNews::Nothing;
        }
        // Into a window inside this one is no leaving; a grab's crossing is
        // no move of the pointer's.
        if (raw.xcrossing.mode == NotifyNormal && raw.xcrossing.detail != NotifyInferior) {
            GiveFocusBackWhereNoManager(raw.xcrossing.x_root, raw.xcrossing.y_root, raw.xcrossing.time);
        }
        NotePointer(raw.xcrossing.x_root, raw.xcrossing.y_root);
        return WindowNews::Nothing;
    case FocusOut:
    case FocusIn:
        if (raw.xfocus.window != m_Window) {
            return WindowNews::Nothing;
        }
        if (NoteGrab(raw.type, raw.xfocus.mode, raw.xfocus.detail)) {
            return WindowNews::StateChanged;
        }
        // The focus fell to the pointer's window, the pointer in this one.
        // No time comes with it: the request's own stands.
        if (raw.type == FocusIn && raw.xfocus.detail == NotifyPointer) {
            TakeFocusFromThePointerWhereNoManager(CurrentTime);
        }
        if (!IsCounted(raw.xfocus)) {
            return WindowNews::Nothing;
        }
        if (raw.type == FocusIn) {
            return WindowNews::FocusGained;
        }
        // SDL may hand the unmap and the focus that fell back with it over
        // in two batches.
        return raw.xfocus.serial == m_UnmapSerial ? WindowNews::FocusLostWithTheUnmap : WindowNews::FocusLost;
    default: return WindowNews::Nothing;
    }
}

bool X11WindowMapping::NoteGrab(int type, int mode, int detail)
{
    if (type == FocusOut && mode == NotifyGrab && detail != NotifyInferior) {
        m_KeyboardGrabbed = true;
        return true;
    }
    // A focus that comes in other than while grabbed comes with no grab held.
    if (type == FocusIn && mode != NotifyWhileGrabbed) {
        m_KeyboardGrabbed = false;
    }
    return type == FocusIn && mode == NotifyUngrab;
}

void X11WindowMapping::TakeFocusWhereNoManager(unsigned long time) const
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(m_Display, m_Window, &attributes) == 0 || attributes.map_state != IsViewable ||
        ManagerRuns() || HasX11Focus(m_Display, m_Window)) {
        return;
    }
    // At the click's time: a later focus change of another client's stands.
    XSetInputFocus(m_Display, m_Window, RevertToParent, time);
    XFlush(m_Display);
}

void X11WindowMapping::TakeFocusFromThePointerWhereNoManager(unsigned long time) const
{
    if (ManagerRuns()) {
        return;
    }
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(m_Display, &focus, &revertTo);
    // Only while the keys follow the pointer, and the pointer is still here.
    if ((focus != PointerRoot && focus != m_Root) || !IsPointerInTheWindow()) {
        return;
    }
    // At the crossing's time: a later focus change of another client's stands.
    XSetInputFocus(m_Display, m_Window, RevertToPointerRoot, time);
    XFlush(m_Display);
}

bool X11WindowMapping::IsPointerInTheWindow() const
{
    // Down from the root through the windows the pointer is in, through xcb:
    // they may be other clients' that are gone by now.
    xcb_connection_t* const connection = XGetXCBConnection(m_Display);
    auto at = static_cast<xcb_window_t>(m_Root);
    for (int depth = 0; depth < 64; ++depth) {
        auto const reply = AwaitXcbReply(connection, xcb_query_pointer(connection, at), xcb_query_pointer_reply);
        if (!reply || !reply->same_screen || reply->child == XCB_WINDOW_NONE) {
            return false;
        }
        if (reply->child == m_Window) {
            return true;
        }
        at = reply->child;
    }
    return false;
}

void X11WindowMapping::GiveFocusBackWhereNoManager(int x, int y, unsigned long time) const
{
    // A pointer moved, into a window over this one or beside it, takes the
    // keys where it went; one that stayed where it was never left.
    bool const stayed = m_Pointer == std::pair{x, y};
    if (ManagerRuns() || stayed || !HasX11Focus(m_Display, m_Window)) {
        return;
    }
    // As the pointer leaves: a later focus change of another client's stands.
    XSetInputFocus(m_Display, PointerRoot, RevertToPointerRoot, time);
    XFlush(m_Display);
}

X11WindowState X11WindowMapping::State() const { return ReadX11WindowState(m_Display, m_Window); }

bool X11WindowMapping::IsSeen() const { return CanBeSeen(State()); }

bool X11WindowMapping::HasFocus() const { return m_Window != 0 && HasX11Focus(m_Display, m_Window); }

bool X11WindowMapping::IsFocusElsewhere() const
{
    return m_Window != 0 && FocusOf(m_Display, m_Window) == X11Focus::Elsewhere;
}

void X11WindowMapping::NoteWhereTheFocusWent() { m_FocusWentTo = m_Window != 0 ? FocusedX11Window(m_Display) : 0; }

bool X11WindowMapping::IsWhereTheFocusWentGone() const
{
    if (m_FocusWentTo == 0) {
        return true;
    }
    // Through xcb: a window that is gone is an error that comes back here.
    xcb_connection_t* const connection = XGetXCBConnection(m_Display);
    auto const window = static_cast<xcb_window_t>(m_FocusWentTo);
    return !AwaitXcbReply(connection, xcb_get_window_attributes(connection, window), xcb_get_window_attributes_reply);
}

bool X11WindowMapping::ManagerRuns() const
{
    return m_Window != 0 && X11ManagerRuns(m_Display, DefaultScreen(m_Display), m_Root);
}

bool X11WindowMapping::IsCovered() const { return m_Window != 0 && IsX11WindowCovered(m_Display, m_Window); }

bool X11WindowMapping::IsLocked() const { return m_KeyboardGrabbed && IsCovered(); }

bool X11WindowMapping::IsUnmapQueued() const
{
    if (m_Window == 0) {
        return false;
    }
    UnmapLook look{m_Window, false};
    XEvent unused;
    XCheckIfEvent(m_Display, &unused, NoteUnmap, reinterpret_cast<XPointer>(&look));
    return look.found;
}

} // namespace App
