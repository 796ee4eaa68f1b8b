#include "shell/window/x11/X11WorkArea.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace App {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename Reply>
using ReplyOf = std::unique_ptr<Reply, FreeReply>;

xcb_atom_t Atom(xcb_connection_t* connection, char const* name)
{
    auto const length = static_cast<std::uint16_t>(std::char_traits<char>::length(name));
    ReplyOf<xcb_intern_atom_reply_t> const reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, length, name), nullptr));
    return reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// `count` CARDINALs of the root window's property, from the `offset`-th on;
// none when it has fewer, or is of another kind.
std::optional<std::vector<std::uint32_t>> Cardinals(xcb_connection_t* connection, xcb_window_t root,
                                                    char const* property, std::uint32_t offset, std::uint32_t count)
{
    xcb_atom_t const atom = Atom(connection, property);
    if (atom == XCB_ATOM_NONE) {
        return std::nullopt; // no client ever named it
    }
    // An offset past the property's end is an error (BadValue), kept from
    // the event queue.
    xcb_generic_error_t* error = nullptr;
    ReplyOf<xcb_get_property_reply_t> const reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atom, XCB_ATOM_CARDINAL, offset, count), &error));
    std::free(error);
    if (reply == nullptr || reply->type != XCB_ATOM_CARDINAL || reply->format != 32 ||
        static_cast<std::uint32_t>(xcb_get_property_value_length(reply.get())) != count * 4) {
        return std::nullopt;
    }
    auto const* values = static_cast<std::uint32_t const*>(xcb_get_property_value(reply.get()));
    return std::vector<std::uint32_t>(values, values + count);
}

int Cut(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX)); }

std::optional<ScreenArea> CurrentWorkArea(xcb_connection_t* connection, xcb_window_t root)
{
    std::optional<std::vector<std::uint32_t>> const current =
        Cardinals(connection, root, "_NET_CURRENT_DESKTOP", 0, 1);
    std::uint32_t const desktop = current ? current->front() : 0;
    // The property's offset counts 32-bit values, four a desktop.
    if (desktop > UINT32_MAX / 4) {
        return std::nullopt;
    }
    std::optional<std::vector<std::uint32_t>> const area = Cardinals(connection, root, "_NET_WORKAREA", desktop * 4, 4);
    if (!area) {
        return std::nullopt;
    }
    std::vector<std::uint32_t> const& v = *area;
    return ScreenArea{{Cut(v[0]), Cut(v[1])}, {Cut(v[2]), Cut(v[3])}};
}

} // namespace

std::optional<ScreenArea> X11CurrentWorkArea(std::string const& displayName)
{
    // Through xcb, beneath Xlib: the game's Xlib handlers see nothing of
    // this connection.
    int screen = 0;
    xcb_connection_t* const connection = xcb_connect(displayName.c_str(), &screen);
    std::optional<ScreenArea> area;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int i = 0; i < screen && roots.rem > 0; ++i) {
            xcb_screen_next(&roots);
        }
        if (roots.rem > 0) {
            area = CurrentWorkArea(connection, roots.data->root);
        }
    }
    xcb_disconnect(connection);
    return area;
}

} // namespace App
