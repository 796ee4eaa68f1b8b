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
};

OwnedRegion RegionOf(Box const& box)
{
    OwnedRegion region(XCreateRegion());
    XRectangle rectangle{static_cast<short>(box.x), static_cast<short>(box.y), static_cast<unsigned short>(box.width),
                         static_cast<unsigned short>(box.height)};
    XUnionRectWithRegion(&rectangle, region.get(), region.get());
    return region;
}

using Attributes = XcbReply<xcb_get_window_attributes_reply_t>;
using Geometry = XcbReply<xcb_get_geometry_reply_t>;
using Place = XcbReply<xcb_translate_coordinates_reply_t>;

// Whether the attributes say the window shows something: mapped, and every
// window it sits in too, and not input only.
bool Shows(Attributes const& attributes)
{
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
           attributes->_class != XCB_WINDOW_CLASS_INPUT_ONLY;
}

// What the window shows in its parent, border and all, in the parent's
// coordinates.
Box ShownBox(xcb_get_geometry_reply_t const& geometry)
{
    int const border = 2 * geometry.border_width;
    return Box{geometry.x, geometry.y, geometry.width + border, geometry.height + border};
}

// The requests that tell where a window lies on the screen, sent with
// others so that their replies are awaited together.
struct PlaceAsked {
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    xcb_get_geometry_cookie_t screen;
};

PlaceAsked AskPlace(xcb_connection_t* connection, xcb_window_t window, xcb_window_t root)
{
    return {xcb_get_geometry(connection, window), xcb_translate_coordinates(connection, window, root, 0, 0),
            xcb_get_geometry(connection, root)};
}

// What of the window's inside lies on the screen, in the screen's
// coordinates: empty (no width or no height) when nothing does; none when
// the window is gone. Worked out in ints: a window may lie beyond the
// 16 bits of a region's corners.
std::optional<Box> OnScreen(xcb_connection_t* connection, PlaceAsked const& asked)
{
    Geometry const geometry = AwaitXcbReply(connection, asked.geometry, xcb_get_geometry_reply);
    Place const origin = AwaitXcbReply(connection, asked.origin, xcb_translate_coordinates_reply);
    Geometry const screen = AwaitXcbReply(connection, asked.screen, xcb_get_geometry_reply);
    if (!geometry || !origin || !screen) {
        return std::nullopt;
    }
    Box const edges = ShownBox(*screen);
    int const left = std::max<int>(origin->dst_x, edges.x);
    int const top = std::max<int>(origin->dst_y, edges.y);
    int const right = std::min(origin->dst_x + geometry->width, edges.x + edges.width);
    int const bottom = std::min(origin->dst_y + geometry->height, edges.y + edges.height);
    return Box{left, top, std::max(0, right - left), std::max(0, bottom - top)};
}

// One window the window sits in (the root last), and the windows stacked
// above the one below it in it.
struct Level {
    xcb_window_t parent = 0;
    std::vector<xcb_window_t> above;
};

// From the window up to the root, a tree asked at each level; none when the
// window or a window it sits in is gone.
std::optional<std::vector<Level>> LevelsAbove(Display* display, xcb_window_t window, xcb_window_t root)
{
    std::vector<Level> levels;
    X11Tree tree = TreeOfX11Window(display, window);
    // A window's ancestors end at the root.
    for (xcb_window_t below = window; below != root && levels.size() < 64;) {
        auto const parent = static_cast<xcb_window_t>(tree.parent);
        if (parent == 0) {
            return std::nullopt;
        }
        tree = TreeOfX11Window(display, parent);
        auto const at = std::find(tree.children.begin(), tree.children.end(), below);
        if (at == tree.children.end()) {
            return std::nullopt;
        }
        levels.push_back({parent, std::vector<xcb_window_t>(at + 1, tree.children.end())});
        below = parent;
    }
    return levels;
}

} // namespace

bool IsX11WindowCovered(Display* display, unsigned long window)
{
    // Through xcb: the windows above may be gone by the time they are asked
    // about. Every window above is asked about in one batch of requests
    // whose replies are awaited together, and the geometry of those shown
    // in another: however many there are, the look waits on the server a
    // few times, not once for each.
    xcb_connection_t* const connection = XGetXCBConnection(display);
    auto const asked = static_cast<xcb_window_t>(window);
    auto const root = static_cast<xcb_window_t>(DefaultRootWindow(display));
    std::optional<std::vector<Level>> const levels = LevelsAbove(display, asked, root);
    if (!levels) {
        return false;
    }

    auto const askedAttributes = xcb_get_window_attributes(connection, asked);
    PlaceAsked const askedPlace = AskPlace(connection, asked, root);
    std::vector<xcb_translate_coordinates_cookie_t> insideAsked;
    std::vector<std::vector<xcb_get_window_attributes_cookie_t>> aboveAsked;
    for (Level const& level : *levels) {
        insideAsked.push_back(xcb_translate_coordinates(connection, level.parent, root, 0, 0));
        auto& cookies = aboveAsked.emplace_back();
        for (xcb_window_t const above : level.above) {
            cookies.push_back(xcb_get_window_attributes(connection, above));
        }
    }

    Attributes const attributes = AwaitXcbReply(connection, askedAttributes, xcb_get_window_attributes_reply);
    std::optional<Box> const onScreen = OnScreen(connection, askedPlace);
    std::vector<Place> insides;
    for (auto const cookie : insideAsked) {
        insides.push_back(AwaitXcbReply(connection, cookie, xcb_translate_coordinates_reply));
    }
    std::vector<std::vector<xcb_window_t>> shown(levels->size());
    for (std::size_t level = 0; level < levels->size(); ++level) {
        for (std::size_t i = 0; i < aboveAsked[level].size(); ++i) {
            if (Shows(AwaitXcbReply(connection, aboveAsked[level][i], xcb_get_window_attributes_reply))) {
                shown[level].push_back((*levels)[level].above[i]);
            }
        }
    }
    if (!Shows(attributes) || !onScreen) {
        return false;
    }

    // Only the windows that show something are measured.
    std::vector<std::vector<xcb_get_geometry_cookie_t>> shownAsked(levels->size());
    for (std::size_t level = 0; level < levels->size(); ++level) {
        for (xcb_window_t const above : shown[level]) {
            shownAsked[level].push_back(xcb_get_geometry(connection, above));
        }
    }

    // Only what lies on the screen needs covering.
    OwnedRegion const uncovered = RegionOf(*onScreen);
    for (std::size_t level = 0; level < shownAsked.size(); ++level) {
        for (auto const cookie : shownAsked[level]) {
            Geometry const above = AwaitXcbReply(connection, cookie, xcb_get_geometry_reply);
            if (above && insides[level]) {
                Box const box = ShownBox(*above);
                XSubtractRegion(
                    uncovered.get(),
                    RegionOf({insides[level]->dst_x + box.x, insides[level]->dst_y + box.y, box.width, box.height})
                        .get(),
                    uncovered.get());
            }
        }
    }
    return XEmptyRegion(uncovered.get()) != 0;
}

bool IsX11WindowOffScreen(Display* display, unsigned long window)
{
    xcb_connection_t* const connection = XGetXCBConnection(display);
    std::optional<Box> const onScreen =
        OnScreen(connection, AskPlace(connection, static_cast<xcb_window_t>(window),
                                      static_cast<xcb_window_t>(DefaultRootWindow(display))));
    return onScreen && (onScreen->width == 0 || onScreen->height == 0);
}

} // namespace App
