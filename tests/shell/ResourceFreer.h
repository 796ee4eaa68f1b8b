#pragma once

// What any X client may do to another's: free its graphics contexts,
// pixmaps, cursors and colormaps and close its fonts, by their ids. The ids
// are found as a tool such as xrestop finds them, through the X server's
// X-Resource extension. Include it after gtest: X11's headers define None
// and Bool.
#include <X11/Xlib.h>
#include <X11/extensions/XRes.h>
#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace ShellTest {

// The resources freed, by the X server's name of their kind ("GC",
// "PIXMAP", "CURSOR", "COLORMAP", "FONT"). Empty when the display, or its
// X-Resource extension, could not be had.
using FreedResources = std::map<std::string, int>;

namespace ResourceFreeing {

inline int IgnoreError(::Display*, XErrorEvent*) { return 0; }

// The clients of the display that the process opened, each named by an id
// of its own.
inline std::vector<XID> ClientsOf(::Display* display, pid_t pid)
{
    std::vector<XID> clients;
    XResClientIdSpec byPid{0, XRES_CLIENT_ID_PID_MASK};
    long count = 0;
    XResClientIdValue* values = nullptr;
    if (XResQueryClientIds(display, 1, &byPid, &count, &values) != Success) {
        return clients;
    }
    for (long i = 0; i < count; ++i) {
        // The value's first member names the client it is of.
        [[maybe_unused]] auto const& [id, length, value] = values[i];
        if (XResGetClientPid(&values[i]) == pid) {
            clients.push_back(id.client);
        }
    }
    XResClientIdsDestroy(count, values);
    return clients;
}

// Frees the resource if it is of a kind freed by id; false for other kinds.
inline bool Free(xcb_connection_t* freer, std::string const& kind, std::uint32_t id)
{
    if (kind == "GC") {
        xcb_free_gc(freer, id);
    } else if (kind == "PIXMAP") {
        xcb_free_pixmap(freer, id);
    } else if (kind == "CURSOR") {
        xcb_free_cursor(freer, id);
    } else if (kind == "COLORMAP") {
        xcb_free_colormap(freer, id);
    } else if (kind == "FONT") {
        xcb_close_font(freer, id);
    } else {
        return false;
    }
    return true;
}

} // namespace ResourceFreeing

// Frees, from a client of its own, every graphics context, pixmap, cursor,
// colormap and font that the X server lists for the clients the process
// opened, and waits until the server has done it. (An id the server lists
// that no client may name, as some of a Xinerama server's are, is refused,
// and left.)
inline FreedResources FreeResourcesOfProcess(std::string const& display, pid_t pid)
{
    FreedResources freed;
    std::string const name = ":" + display;
    ::Display* const lister = XOpenDisplay(name.c_str());
    if (lister == nullptr) {
        return freed;
    }
    // An error would end the whole test program under Xlib's own handler.
    XSetErrorHandler(ResourceFreeing::IgnoreError);
    int event = 0;
    int error = 0;
    xcb_connection_t* const freer = xcb_connect(name.c_str(), nullptr);
    if (XResQueryExtension(lister, &event, &error) && xcb_connection_has_error(freer) == 0) {
        for (XID const client : ResourceFreeing::ClientsOf(lister, pid)) {
            XResResourceIdSpec any{0, 0};
            long count = 0;
            XResResourceSizeValue* sizes = nullptr;
            if (XResQueryResourceBytes(lister, client, 1, &any, &count, &sizes) != Success) {
                continue;
            }
            for (long i = 0; i < count; ++i) {
                // Its size's first member names the resource: its id and kind.
                [[maybe_unused]] auto const& [resource, bytes, references, uses] = sizes[i].size;
                char* const kind = XGetAtomName(lister, resource.type);
                if (kind != nullptr &&
                    ResourceFreeing::Free(freer, kind, static_cast<std::uint32_t>(resource.resource))) {
                    ++freed[kind];
                }
                XFree(kind);
            }
            XResResourceSizeValuesDestroy(count, sizes);
        }
        // A round trip: the server has taken every request before it.
        std::free(xcb_get_input_focus_reply(freer, xcb_get_input_focus(freer), nullptr));
    }
    xcb_disconnect(freer);
    XCloseDisplay(lister);
    return freed;
}

} // namespace ShellTest
