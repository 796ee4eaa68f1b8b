/*
 * Collects the ids of a client's graphics contexts through the X-Resource extension, then names
 * each in an empty change request. The ids are a snapshot, so a context freed after the listing
 * still gets its request.
 */
#include "shell/window/x11/X11GCProbe.h"

#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/extensions/XRes.h>

namespace App {

std::vector<XID> ListX11GCs(Display* display, Window window)
{
    std::vector<XID> gcs;
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    // Listing a client's resources came with version 1.2.
    if (!XResQueryExtension(display, &event, &error) || XResQueryVersion(display, &major, &minor) == 0 ||
        major * 100 + minor < 102) {
        // Version 1.1 gives 101 and stops here; 1.2 gives 102 and goes on.
        return gcs;
    }
    Atom const gcType = XInternAtom(display, "GC", False);
    // Zeros match every resource of every type, so the loop below picks by type.
    XResResourceIdSpec any{0, 0};
    long count = 0;
    XResResourceSizeValue* sizes = nullptr;
    if (XResQueryResourceBytes(display, window, 1, &any, &count, &sizes) != Success) {
        return gcs;
    }
    for (long i = 0; i < count; ++i) {
        auto const& [id, bytes, references, uses] = sizes[i].size; // what it is, and its counts
        if (id.type == gcType) {
            gcs.push_back(id.resource);
        }
    }
    XResResourceSizeValuesDestroy(count, sizes);
    return gcs;
}

void ProbeX11GCs(Display* display, std::vector<XID> const& gcs)
{
    // Xlib's request macros name the connection dpy.
    Display* const dpy = display;
    for (XID const gc : gcs) {
        // Built by hand, since XChangeGC takes a GC structure and only ids are known here.
        LockDisplay(dpy);
        xChangeGCReq* request = nullptr;
        GetReq(ChangeGC, request);
        request->gc = static_cast<CARD32>(gc);
        request->mask = 0;
        UnlockDisplay(dpy);
        SyncHandle();
    }
    if (!gcs.empty()) {
        XFlush(display);
    }
}

} // namespace App
