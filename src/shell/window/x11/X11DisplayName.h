#pragma once

#include <optional>
#include <string>

namespace App {

// What a display's name says to X clients: [PROTOCOL/][HOST]:NUMBER[.SCREEN],
// the host left out for this machine (":0", ":1.0", "localhost:10.0").
struct X11DisplayName {
    std::string protocol; // empty when the name gives none
    std::string host;     // empty for this machine
    unsigned long number = 0;
    unsigned long screen = 0;
    // Whether clients reach the server over a network (TCP) rather than
    // through its local socket.
    bool OverNetwork() const;
};

// The name's parts, read as Xlib reads them (through xcb), or none when Xlib
// cannot read the name.
std::optional<X11DisplayName> ReadX11DisplayName(std::string const& name);

// How many screens the display's server has; none when no server answers
// there (for half a second). Opens a connection of its own and closes it.
std::optional<int> X11ScreenCount(std::string const& name);

} // namespace App
