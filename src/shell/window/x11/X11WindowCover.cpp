#include "shell/window/x11/X11WindowCover.h"

#include "shell/window/x11/X11WindowState.h"
#include "shell/window/x11/XcbReply.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace App {

namespace {

struct RegionFree {
    void operator()(Region region) const { XDestroyRegion(region); }
};
using OwnedRegion = std::unique_ptr<std::remove_pointer_t<Region>, RegionFree>;

struct Box {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int border = 0; // within width and height, on each side
};

OwnedRegion RegionOf(Box const& box)
{
    OwnedRegion region(XCreateRegion());
    XRectangle rectangle{static_cast<short>(box.x), static_cast<short>(box.y), static_cast<unsigned short>(box.width),
                         static_cast<unsigned short>(box.height)};
    XUnionRectWithRegion(&rectangle, region.get(), region.get());
    return region;
}

// Where the window's inside starts in the root's coordinates; none when it is gone.
std::optional<Box> Origin(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    auto const reply = AwaitXcbReply(connection, xcb_translate_coordinates(connection, window, root, 0, 0),
                                     xcb_translate_coordinates_reply);
    return reply ? std::optional(Box{reply->dst_x, reply->dst_y}) : std::nullopt;
}

// What the window shows in its parent, border and all, in the parent's
// coordinates; none when it shows nothing (unmapped or inside an unmapped
// window, input only, or gone).
std::optional<Box> ShownBox(xcb_connection_t* connection, xcb_window_t window)
{
    auto const attributesAsked = xcb_get_window_attributes(connection, window);
    auto const geometryAsked = xcb_get_geometry(connection, window);
    auto const attributes = AwaitXcbReply(connection, attributesAsked, xcb_get_window_attributes_reply);
    auto const geometry = AwaitXcbReply(connection, geometryAsked, xcb_get_geometry_reply);
    if (!attributes || !geometry || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY) {
        return std::nullopt;
    }
    int const border = 2 * geometry->border_width;
    return Box{geometry->x, geometry->y, geometry->width + border, geometry->height + border, geometry->border_width};
}

// The windows stacked above the window in its parent; none when it is gone.
std::vector<unsigned long> SiblingsAbove(Display* display, Window window, Window parent)
{
    std::vector<unsigned long> const siblings = TreeOfX11Window(display, parent).children;
    auto const at = std::find(siblings.begin(), siblings.end(), window);
    return at == siblings.end() ? std::vector<unsigned long>{} : std::vector<unsigned long>(at + 1, siblings.end());
}

} // namespace

bool IsX11WindowCovered(Display* display, unsigned long window)
{
    // Through xcb: the windows above may be gone by the time they are asked about.
    xcb_connection_t* const connection = XGetXCBConnection(display);
    auto const asked = static_cast<xcb_window_t>(window);
    auto const root = static_cast<xcb_window_t>(DefaultRootWindow(display));
    std::optional<Box> const shown = ShownBox(connection, asked);
    std::optional<Box> const origin = Origin(connection, asked, root);
    std::optional<Box> const screen = ShownBox(connection, root);
    if (!shown || !origin || !screen) {
        return false;
    }
    // Only what lies on the screen needs covering.
    int const border = 2 * shown->border;
    OwnedRegion const uncovered = RegionOf({origin->x, origin->y, shown->width - border, shown->height - border});
    XIntersectRegion(uncovered.get(), RegionOf(*screen).get(), uncovered.get());
    for (Window below = window; below != root && below != 0;) {
        Window const parent = TreeOfX11Window(display, below).parent;
        std::optional<Box> const inside = Origin(connection, static_cast<xcb_window_t>(parent), root);
        for (unsigned long const above : SiblingsAbove(display, below, parent)) {
            if (std::optional<Box> const box = ShownBox(connection, static_cast<xcb_window_t>(above)); box && inside) {
                XSubtractRegion(uncovered.get(),
                                RegionOf({inside->x + box->x, inside->y + box->y, box->width, box->height}).get(),
                                uncovered.get());
            }
        }
        below = parent;
    }
    return XEmptyRegion(uncovered.get()) != 0;
}

} // namespace App
