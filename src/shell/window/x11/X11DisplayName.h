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

// What is wrong with the display's name where its server cannot tell (Xlib
// says only that it could not open it): the name malformed, or a screen its
// server does not have. None when nothing is wrong that way.
std::optional<std::string> X11DisplayNameFault(std::string const& name);

// SDL lists every screen of an X server as displays of its own, screen 0's
// first, and makes a window on the first display whose bounds hold the
// window's place. Every screen's bounds start at 0,0, so the window is made
// on screen 0 whatever screen DISPLAY names, while EGL draws for the one
// named: the server refuses the window's colormap. Without XRandR's list SDL
// knows the named screen alone (and of its modes only the current one):
// this asks SDL for that where DISPLAY names a screen other than 0. Before
// SDL's video starts.
void KeepSDLToTheNamedScreen();

} // namespace App
