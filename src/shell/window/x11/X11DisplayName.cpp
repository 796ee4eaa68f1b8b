#include "shell/window/x11/X11DisplayName.h"

#include <SDL.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace App {

namespace {

// A number as Xlib reads one (strtoul); none when nothing of it was read.
std::optional<unsigned long> Number(char const* text, char const*& end)
{
    char* stop = nullptr;
    unsigned long const value = std::strtoul(text, &stop, 10);
    end = stop;
    return stop != text ? std::optional(value) : std::nullopt;
}

} // namespace

std::optional<X11DisplayName> ReadX11DisplayName(std::string const& name)
{
    // The protocol ends at the last slash; the host, at the last colon
    // (an IPv6 host has colons of its own).
    std::string::size_type const slash = name.rfind('/');
    std::string::size_type const colon = name.rfind(':');
    if (colon == std::string::npos || (slash != std::string::npos && colon < slash)) {
        return std::nullopt;
    }
    X11DisplayName read;
    std::string::size_type const hostStart = slash == std::string::npos ? 0 : slash + 1;
    read.protocol = name.substr(0, hostStart > 0 ? slash : 0);
    read.host = name.substr(hostStart, colon - hostStart);
    char const* end = nullptr;
    std::optional<unsigned long> const number = Number(name.c_str() + colon + 1, end);
    if (!number) {
        return std::nullopt;
    }
    read.number = *number;
    if (*end == '\0') {
        return read;
    }
    if (*end != '.') {
        return std::nullopt;
    }
    std::optional<unsigned long> const screen = Number(end + 1, end);
    if (!screen || *end != '\0') {
        return std::nullopt;
    }
    read.screen = *screen;
    return read;
}

bool X11DisplayName::OverNetwork() const
{
    if (!protocol.empty()) {
        return protocol != "unix";
    }
    return !host.empty() && host != "unix";
}

std::optional<int> X11ScreenCount(std::string const& name)
{
    // A server starts afresh when its last client leaves, as the open that
    // failed may just have, and drops the connections made meanwhile: a few
    // tries, a moment apart.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // Through xcb, beneath Xlib: the game's Xlib handlers see nothing of
        // this connection.
        xcb_connection_t* const connection = xcb_connect(name.c_str(), nullptr);
        std::optional<int> count;
        if (xcb_connection_has_error(connection) == 0) {
            count = xcb_setup_roots_length(xcb_get_setup(connection));
        }
        xcb_disconnect(connection);
        if (count) {
            return count;
        }
    }
    return std::nullopt;
}

std::optional<std::string> X11DisplayNameFault(std::string const& name)
{
    std::optional<X11DisplayName> const read = ReadX11DisplayName(name);
    if (!read) {
        return "the name is malformed: a display's name reads HOST:NUMBER or HOST:NUMBER.SCREEN, the host left out for this "
               "machine, as :0, :1.0 or localhost:10.0";
    }
    if (read->screen == 0) {
        return std::nullopt;
    }
    std::optional<int> const screens = X11ScreenCount(name);
    if (!screens || static_cast<unsigned long>(*screens) > read->screen) {
        return std::nullopt;
    }
    return "its server has no screen " + std::to_string(read->screen) +
           (*screens == 1 ? ", only screen 0" : ", only screens 0 to " + std::to_string(*screens - 1));
}

void KeepSDLToTheNamedScreen()
{
    char const* const name = std::getenv("DISPLAY");
    std::optional<X11DisplayName> const read = name != nullptr ? ReadX11DisplayName(name) : std::nullopt;
    if (read && read->screen != 0) {
        SDL_SetHintWithPriority(SDL_HINT_VIDEO_X11_XRANDR, "0", SDL_HINT_OVERRIDE);
    }
}

} // namespace App
