#include "shell/window/x11/X11WindowState.h"

#include "shell/window/x11/X11WindowCover.h"
#include "shell/window/x11/XcbReply.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace App {

namespace {

// _NET_WM_DESKTOP's value for a window shown on every desktop.
constexpr unsigned long AllDesktops = 0xFFFFFFFFul;

// The 32-bit values of the window's property of that type (any type for
// AnyPropertyType); none when it is unset.
std::vector<unsigned long> Values(Display* display, Window window, char const* name, Atom type)
{
    Atom actualType = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    Atom const property = XInternAtom(display, name, False);
    if (XGetWindowProperty(display, window, property, 0, 64, False, type, &actualType, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (format == 32) {
            // Xlib widens them sign and all: 0xFFFFFFFF comes back as -1.
            auto const* longs = reinterpret_cast<unsigned long const*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                values.push_back(longs[i] & 0xFFFFFFFFul);
            }
        }
        XFree(data);
    }
    return values;
}

std::optional<unsigned long> Cardinal(Display* display, Window window, char const* name)
{
    std::vector<unsigned long> const values = Values(display, window, name, XA_CARDINAL);
    return values.empty() ? std::nullopt : std::optional(values.front());
}

bool Holds(std::vector<unsigned long> const& atoms, Display* display, char const* name)
{
    return std::find(atoms.begin(), atoms.end(), XInternAtom(display, name, False)) != atoms.end();
}

// The window that the window's _NET_SUPPORTING_WM_CHECK names; 0 when it
// names none or the window is gone. Asked through xcb on the same
// connection: a window that is gone (the check window a manager left named
// as it died) is an error that comes back here, not one for Xlib's handlers
// to print.
unsigned long CheckWindowNamedBy(Display* display, Window window)
{
    xcb_connection_t* const connection = XGetXCBConnection(display);
    auto const atom = static_cast<xcb_atom_t>(XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False));
    auto const reply = AwaitXcbReply(
        connection, xcb_get_property(connection, 0, static_cast<xcb_window_t>(window), atom, XCB_ATOM_WINDOW, 0, 1),
        xcb_get_property_reply);
    if (reply == nullptr || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4) {
        return 0;
    }
    return *static_cast<xcb_window_t const*>(xcb_get_property_value(reply.get()));
}

// Whether the root's _NET_SUPPORTING_WM_CHECK names a window that is there
// and names itself, as an EWMH manager's own window does while it lives.
bool IsEwmhCheckLive(Display* display, Window root)
{
    unsigned long const check = CheckWindowNamedBy(display, root);
    return check != 0 && CheckWindowNamedBy(display, check) == check;
}

// EWMH's marks of the window, while an EWMH manager runs to keep them.
void ReadEwmhMarks(Display* display, Window window, Window root, X11WindowState& state)
{
    std::vector<unsigned long> const netState = Values(display, window, "_NET_WM_STATE", XA_ATOM);
    state.hidden = Holds(netState, display, "_NET_WM_STATE_HIDDEN");
    state.shaded = Holds(netState, display, "_NET_WM_STATE_SHADED");
    // Some managers (awesome) keep a sticky window's first desktop and mark
    // it sticky besides.
    bool const sticky = Holds(netState, display, "_NET_WM_STATE_STICKY");
    std::optional<unsigned long> const desktop = Cardinal(display, window, "_NET_WM_DESKTOP");
    std::optional<unsigned long> const current = Cardinal(display, root, "_NET_CURRENT_DESKTOP");
    state.elsewhere = !sticky && desktop && current && *desktop != AllDesktops && *desktop != *current;
}

} // namespace

bool CanBeSeen(X11WindowState const& state)
{
    return state.viewable && !state.offScreen && !state.iconic && !state.hidden && !state.shaded && !state.elsewhere;
}

X11WindowState ReadX11WindowState(Display* display, unsigned long window)
{
    X11WindowState state;
    XWindowAttributes attributes{};
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) {
        return state;
    }
    // Only IsViewable: a window left mapped in a parent that is not
    // (a frame its manager unmapped) is IsUnviewable, and cannot be seen.
    state.viewable = attributes.map_state == IsViewable;
    state.offScreen = state.viewable && IsX11WindowOffScreen(display, window);
    if (!X11ManagerRuns(display, XScreenNumberOfScreen(attributes.screen), attributes.root)) {
        return state;
    }
    std::vector<unsigned long> const wmState = Values(display, window, "WM_STATE", AnyPropertyType);
    state.iconic = !wmState.empty() && wmState.front() == IconicState;
    if (IsEwmhCheckLive(display, attributes.root)) {
        ReadEwmhMarks(display, window, attributes.root, state);
    }
    return state;
}

unsigned long X11ManagerOf(Display* display, int screen)
{
    std::string const selection = "WM_S" + std::to_string(screen);
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
}

bool IsX11MapRedirected(Display* display, unsigned long root)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, root, &attributes) != 0 &&
           (attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

bool X11ManagerRuns(Display* display, int screen, unsigned long root)
{
    return X11ManagerOf(display, screen) != 0 || IsX11MapRedirected(display, root);
}

X11Tree TreeOfX11Window(Display* display, unsigned long window)
{
    // Through xcb, as the check window is: the window may be another
    // client's that is gone by now.
    xcb_connection_t* const connection = XGetXCBConnection(display);
    auto const reply =
        AwaitXcbReply(connection, xcb_query_tree(connection, static_cast<xcb_window_t>(window)), xcb_query_tree_reply);
    if (reply == nullptr) {
        return {};
    }
    xcb_window_t const* const children = xcb_query_tree_children(reply.get());
    int const count = xcb_query_tree_children_length(reply.get());
    return {reply->parent, std::vector<unsigned long>(children, children + count)};
}

unsigned long FocusedX11Window(Display* display)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    // None and PointerRoot are no window, and the root takes no keys.
    return focus == None || focus == PointerRoot || focus == DefaultRootWindow(display) ? 0 : focus;
}

X11Focus FocusOf(Display* display, unsigned long window)
{
    Window focus = FocusedX11Window(display);
    if (focus == 0) {
        return X11Focus::Nowhere;
    }
    // A window's ancestors end at the root.
    for (int depth = 0; focus != 0 && depth < 64; ++depth) {
        if (focus == window) {
            return X11Focus::OnTheWindow;
        }
        focus = TreeOfX11Window(display, focus).parent;
    }
    return X11Focus::Elsewhere;
}

bool HasX11Focus(Display* display, unsigned long window) { return FocusOf(display, window) == X11Focus::OnTheWindow; }

} // namespace App
