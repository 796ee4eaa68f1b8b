#pragma once

#include <optional>
#include <string>

namespace App {

// What SDL's Wayland driver would meet at the compositor it connects to
// (the one WAYLAND_DISPLAY names, or wayland-0), asked on a connection of
// its own that is closed again: why the game cannot use it, in words, or
// none when it can or when the question cannot be put (no compositor
// answers there, which SDL then says itself; a socket handed over in
// WAYLAND_SOCKET, which only one connection may take). SDL 2.26's driver
// needs an input seat (wl_seat) and surfaces (wl_compositor): its mouse
// setup writes through the seat it makes only for the one, and makes the
// cursor's surface of the other, and without either the process crashes in
// SDL's start.
std::optional<std::string> WaylandCompositorFault();

} // namespace App
