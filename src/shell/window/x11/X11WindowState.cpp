#include "shell/window/x11/X11WindowState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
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

// The window the window sits in; 0 when it is gone.
Window ParentOf(Display* display, Window window)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return 0;
    }
    if (children != nullptr) {
        XFree(children);
    }
    return parent;
}

bool IsManaged(Display* display, Window window, XWindowAttributes const& attributes)
{
    if (X11ManagerOf(display, XScreenNumberOfScreen(attributes.screen)) != 0) {
        return true;
    }
    Window const parent = ParentOf(display, window);
    return parent != 0 && parent != attributes.root;
}

} // namespace

bool CanBeSeen(X11WindowState const& state)
{
    return state.viewable && !(state.managed && (state.iconic || state.hidden || state.elsewhere));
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
    state.managed = IsManaged(display, window, attributes);
    std::vector<unsigned long> const wmState = Values(display, window, "WM_STATE", AnyPropertyType);
    state.iconic = !wmState.empty() && wmState.front() == IconicState;
    std::vector<unsigned long> const netState = Values(display, window, "_NET_WM_STATE", XA_ATOM);
    Atom const hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    state.hidden = std::find(netState.begin(), netState.end(), hidden) != netState.end();
    std::optional<unsigned long> const desktop = Cardinal(display, window, "_NET_WM_DESKTOP");
    std::optional<unsigned long> const current = Cardinal(display, attributes.root, "_NET_CURRENT_DESKTOP");
    state.elsewhere = desktop && current && *desktop != AllDesktops && *desktop != *current;
    return state;
}

unsigned long X11ManagerOf(Display* display, int screen)
{
    std::string const selection = "WM_S" + std::to_string(screen);
    return XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
}

bool HasX11Focus(Display* display, unsigned long window)
{
    Window focus = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focus, &revertTo);
    // None and PointerRoot are no window; a window's ancestors end at the root.
    for (int depth = 0; focus != None && focus != PointerRoot && depth < 64; ++depth) {
        if (focus == window) {
            return true;
        }
        focus = ParentOf(display, focus);
    }
    return false;
}

} // namespace App
